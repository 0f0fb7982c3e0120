/*
 * Serializes bools, 32- and 64-bit integers and UTF-16 texts into a growing byte vector, and reads
 * them back from one, with every integer little-endian. The writer only appends to bytes_. The
 * reader keeps position_ into its own copy of the bytes: each read first calls require to check
 * that enough bytes remain, then readLittleEndian consumes them. A text is stored as a 32-bit unit
 * count followed by two bytes per UTF-16 unit, so values must be read back in the order they were
 * written.
 */
#include <limits>

#include "corra/io.h"

namespace cpp {
namespace io {

using lang::String;

namespace {

// Appends the low `count` bytes of value, least significant first, and drops any higher bytes;
// e.g. 0x01020304 with count 4 gives 04 03 02 01.
void appendLittleEndian(std::vector<uint8_t>& out, uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

DataOutputStream::~DataOutputStream() = default;
DataInputStream::~DataInputStream() = default;

void ByteArrayOutputStream::writeBool(bool value) { bytes_.push_back(value ? 1 : 0); }

void ByteArrayOutputStream::writeInt32(int32_t value) {
    appendLittleEndian(bytes_, static_cast<uint32_t>(value), 4);
}

void ByteArrayOutputStream::writeInt64(int64_t value) {
    appendLittleEndian(bytes_, static_cast<uint64_t>(value), 8);
}

void ByteArrayOutputStream::writeString(const String& value) {
    const std::u16string& units = value.str();
    // The unit count is written as an int32, so a longer text could not have its length
    // represented.
    if (units.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        throw IOException(String(u"The text is too long to be written to a data stream."));
    }
    // 4 bytes for the count plus 2 per unit, so the appends below do not reallocate.
    bytes_.reserve(bytes_.size() + 4 + 2 * units.size());
    writeInt32(static_cast<int32_t>(units.size()));
    for (char16_t unit : units) appendLittleEndian(bytes_, unit, 2);
}

ByteArrayInputStream::ByteArrayInputStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

// A null pointer gives an empty stream whatever size is passed.
ByteArrayInputStream::ByteArrayInputStream(const uint8_t* data, std::size_t size)
    : bytes_(data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + size)) {}

// Throws before anything is consumed, so on failure position_ is left where it was.
void ByteArrayInputStream::require(std::size_t count, const char* what) const {
    if (remaining() < count) {
        throw IOException(String::format(u"Unexpected end of data stream reading %s: %u of %u bytes left.",
                                         what, remaining(), count));
    }
}

// Does no bounds check of its own: callers must call require(count) first. Byte i is shifted left
// by 8*i, the mirror of appendLittleEndian.
uint64_t ByteArrayInputStream::readLittleEndian(std::size_t count) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<uint64_t>(bytes_[position_ + i]) << (8 * i);
    }
    position_ += count;
    return value;
}

bool ByteArrayInputStream::readBool() {
    require(1, "a bool");
    const uint8_t byte = bytes_[position_];
    // Only 0 and 1 are accepted; for any other byte the stream stays positioned at that byte.
    if (byte > 1) {
        throw IOException(String::format(u"Corrupt data stream: %u is not a bool value.",
                                         static_cast<unsigned>(byte)));
    }
    ++position_;
    return byte == 1;
}

int32_t ByteArrayInputStream::readInt32() {
    require(4, "an int32");
    // Read as unsigned, then reinterpreted; e.g. bytes FF FF FF FF give 0xFFFFFFFF, which becomes
    // -1.
    return static_cast<int32_t>(static_cast<uint32_t>(readLittleEndian(4)));
}

int64_t ByteArrayInputStream::readInt64() {
    require(8, "an int64");
    return static_cast<int64_t>(readLittleEndian(8));
}

String ByteArrayInputStream::readString() {
    require(4, "a text length");
    // Saved so that a rejected length rewinds to before the count and leaves the stream as it was
    // before the call.
    const std::size_t start = position_;
    const int32_t count = readInt32();
    if (count < 0) {
        position_ = start;
        throw IOException(String::format(u"Corrupt data stream: negative text length %d.", count));
    }
    const std::size_t units = static_cast<std::size_t>(count);
    // Halving what remains avoids multiplying the unit count; e.g. a count of 5 with 9 bytes left
    // gives 9/2 = 4 < 5, and the call throws.
    if (remaining() / 2 < units) {
        const std::size_t left = remaining();
        position_ = start;
        throw IOException(String::format(
            u"Corrupt data stream: a text of %u units needs %u bytes, %u are left.", units,
            2 * units, left));
    }
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
        text[i] = static_cast<char16_t>(readLittleEndian(2));
    }
    return String(std::move(text));
}

}  // namespace io
}  // namespace cpp
