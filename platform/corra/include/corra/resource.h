// Message catalogues: a text per key.
#pragma once

#include <unordered_map>

#include "corra/string.h"

namespace cpp {
namespace util {

class IResourceLoader {
public:
    virtual ~IResourceLoader() = default;
    // The text of `key`; a key the catalogue lacks gives the key itself.
    virtual lang::String loadString(const lang::String& key) const = 0;
};

// A catalogue read from a GNU gettext .mo file (either byte order). The whole
// file is read by the constructor; a missing, unreadable or malformed file
// raises cpp::io::IOException naming the file.
class MoResourceLoader : public IResourceLoader {
public:
    explicit MoResourceLoader(const lang::String& fileName);
    lang::String loadString(const lang::String& key) const override;
    std::size_t size() const { return texts_.size(); }

private:
    std::unordered_map<std::u16string, std::u16string> texts_;
};

}  // namespace util
}  // namespace cpp
