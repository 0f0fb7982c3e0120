// Texts made to a length, for the tests of texts longer than their columns
// and of texts that just fill them.
#pragma once

#include <cstddef>
#include <string>

#include "corra/string.h"

namespace kelvo {
namespace test {

// `count` times `character` (UTF-8). "é" takes two bytes each, so the
// server's limit in characters, not bytes, is what is tested.
inline cpp::lang::String text(std::size_t count, const char* character = "x") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += character;
    return cpp::lang::String::fromUtf8(out);
}

}  // namespace test
}  // namespace kelvo
