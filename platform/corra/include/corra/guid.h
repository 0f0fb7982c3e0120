// cpp::lang::Guid: a 128-bit globally unique identifier.
#pragma once

#include <array>
#include <cstdint>

#include "corra/string.h"

namespace cpp {
namespace lang {

class Guid {
public:
    // A new random identifier (version 4).
    Guid();

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": braces, hyphens and upper-case
    // hexadecimal digits.
    String toString() const;

    friend bool operator==(const Guid& a, const Guid& b) { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const Guid& a, const Guid& b) { return a.bytes_ != b.bytes_; }

private:
    std::array<uint8_t, 16> bytes_;
};

}  // namespace lang
}  // namespace cpp
