#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "corra/exception.h"
#include "corra/resource.h"

namespace cpp {
namespace util {

namespace {

using lang::String;

// A .mo file starts with seven 32-bit words: magic, revision, entry count,
// offset of the original-text table, offset of the translation table, size
// and offset of the hash table (not needed for reading everything).
constexpr std::size_t kHeaderSize = 28;
constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;

class MoReader {
public:
    MoReader(const std::string& data, const String& fileName)
        : data_(data), fileName_(fileName) {}

    void read(std::unordered_map<std::u16string, std::u16string>& texts) {
        if (data_.size() < kHeaderSize) fail(u"the file is too short");
        const uint32_t magic = word(0);
        if (magic == kMagicSwapped) {
            bigEndian_ = true;
        } else if (magic != kMagic) {
            fail(u"the file does not start with the catalogue magic number");
        }
        const uint32_t major = word(4) >> 16;
        if (major > 1) fail(u"unknown file revision");
        const uint64_t count = word(8);
        const uint64_t originals = word(12);
        const uint64_t translations = word(16);
        // 64-bit arithmetic: a 32-bit count times 8 plus a 32-bit offset
        // cannot wrap around.
        if (originals + count * 8 > data_.size() || translations + count * 8 > data_.size()) {
            fail(u"the string tables lie past the end of the file");
        }
        for (uint64_t i = 0; i < count; ++i) {
            const std::string key = firstPart(originals + i * 8);
            if (key.empty()) continue;  // the header entry
            const std::string text = firstPart(translations + i * 8);
            if (text.empty()) continue;  // untranslated: the key stands for itself
            texts.emplace(String::fromUtf8(key).str(), String::fromUtf8(text).str());
        }
    }

private:
    uint32_t word(uint64_t offset) const {
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + offset;
        if (bigEndian_) {
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                   uint32_t(p[3]);
        }
        return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) |
               uint32_t(p[0]);
    }

    // The string a table entry (length, offset) points at, up to its first NUL:
    // plural forms are stored NUL-separated and the first one is the one used.
    // Every string is followed by a NUL not counted in its length; a missing
    // one means the file was cut short.
    std::string firstPart(uint64_t entry) const {
        const uint64_t length = word(entry);
        const uint64_t offset = word(entry + 4);
        if (offset + length >= data_.size() || data_[offset + length] != '\0') {
            fail(u"a string lies past the end of the file");
        }
        std::string s = data_.substr(offset, length);
        const std::size_t nul = s.find('\0');
        if (nul != std::string::npos) s.resize(nul);
        return s;
    }

    [[noreturn]] void fail(const char16_t* reason) const {
        throw io::IOException(String::format(u"The message catalogue \"%s\" is malformed: %s.",
                                             fileName_, reason));
    }

    const std::string& data_;
    const String& fileName_;
    bool bigEndian_ = false;
};

}  // namespace

MoResourceLoader::MoResourceLoader(const lang::String& fileName) {
    std::ifstream in(fileName.toUtf8(), std::ios::binary);
    std::string data;
    if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        throw io::IOException(
            String::format(u"The message catalogue \"%s\" cannot be read.", fileName));
    }
    MoReader(data, fileName).read(texts_);
}

lang::String MoResourceLoader::loadString(const lang::String& key) const {
    const auto it = texts_.find(key.str());
    return it == texts_.end() ? key : lang::String(it->second);
}

}  // namespace util
}  // namespace cpp
