// Files, paths, text writers and the binary data streams of the system.
// Paths are cpp::lang::String; they reach the operating system as UTF-8.
// Every failure of the file system or of a stream is reported as
// cpp::io::IOException whose message names the path involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "corra/exception.h"
#include "corra/string.h"

namespace cpp {
namespace io {

namespace detail {
// One object per loaded module (executable or shared library): hidden
// visibility keeps the dynamic linker from merging the copies of the modules
// that include this header, so its address lies in the includer's module.
__attribute__((visibility("hidden"))) inline const char moduleMarker = 0;
}  // namespace detail

class Path {
public:
    // The directory (no trailing slash) of the file of the loaded module -
    // executable or shared library - whose image contains `addressInModule`.
    // An address outside every loaded module raises IOException.
    static lang::String getModulePath(const void* addressInModule);

    // The directory of the module whose code calls this function (not that
    // of corra itself): the function and the marker it passes are hidden in
    // each module, so every module gets its own copy of both.
    __attribute__((visibility("hidden"))) static lang::String getCurrentModulePath() {
        return getModulePath(&detail::moduleMarker);
    }

    // `dir` and `name` joined by exactly one "/": a slash ending `dir` and one
    // starting `name` are not doubled. An empty `dir` gives `name`, an empty
    // `name` gives `dir`.
    static lang::String combine(const lang::String& dir, const lang::String& name);

    // The data file `name` of the project's libraries (a catalogue, the
    // vocabulary) for the library directory `dir`: "<dir>/kelvo/<name>" when
    // that file exists - an installation keeps the libraries' data in that
    // directory of its own, out of the shared library directory - otherwise
    // "<dir>/<name>", where the build tree keeps it. The file need not exist.
    static lang::String dataFile(const lang::String& dir, const lang::String& name);
};

class File {
public:
    // True when `path` names an existing regular file or directory (symbolic
    // links are followed). Never raises.
    static bool exists(const lang::String& path);
};

// A sink for text.
class StreamWriter {
public:
    virtual ~StreamWriter();
    // Appends the text unchanged.
    virtual void write(const lang::String& text) = 0;
    // Appends the text, then "\n".
    virtual void writeLine(const lang::String& text);
};

// Writes text as UTF-8 into a file. The constructor creates the file or
// truncates an existing one; failing to open it raises IOException naming
// the path. Output is buffered: a failed write may only show at a later
// write or at close(), and raises IOException then. Writing after close()
// raises IOException. The destructor closes the file if close() was not
// called and ignores any error doing so - call close() to learn of them.
class FileStreamWriter : public StreamWriter {
public:
    explicit FileStreamWriter(const lang::String& path);
    ~FileStreamWriter() override;
    FileStreamWriter(const FileStreamWriter&) = delete;
    FileStreamWriter& operator=(const FileStreamWriter&) = delete;

    void write(const lang::String& text) override;
    void writeLine(const lang::String& text) override;
    // Flushes and closes the file; a second call does nothing.
    void close();

private:
    lang::String path_;
    std::FILE* file_;
};

// Collects the text in memory.
class StringStreamWriter : public StreamWriter {
public:
    void write(const lang::String& text) override;
    void writeLine(const lang::String& text) override;
    const lang::String& getText() const { return text_; }

private:
    lang::String text_;
};

// Binary encoding shared by the data streams, all little-endian:
//   bool    one byte, 0 or 1
//   int32   four bytes, two's complement
//   int64   eight bytes, two's complement
//   text    an int32 count of UTF-16 units, then the units, two bytes each
class DataOutputStream {
public:
    virtual ~DataOutputStream();
    virtual void writeBool(bool value) = 0;
    virtual void writeInt32(int32_t value) = 0;
    virtual void writeInt64(int64_t value) = 0;
    virtual void writeString(const lang::String& value) = 0;
};

// Reads what a DataOutputStream wrote. Data that is short or corrupt - the
// end reached inside a value, a bool byte other than 0 or 1, a negative text
// count or one larger than the data left - raises IOException. Reads never go
// past the end of the data, and a read that raises consumes nothing: the
// stream stays positioned at the start of the value it could not read.
class DataInputStream {
public:
    virtual ~DataInputStream();
    virtual bool readBool() = 0;
    virtual int32_t readInt32() = 0;
    virtual int64_t readInt64() = 0;
    virtual lang::String readString() = 0;
};

// Collects the encoded values in memory. A text longer than the int32 count
// can express raises IOException and writes nothing.
class ByteArrayOutputStream : public DataOutputStream {
public:
    void writeBool(bool value) override;
    void writeInt32(int32_t value) override;
    void writeInt64(int64_t value) override;
    void writeString(const lang::String& value) override;
    const std::vector<uint8_t>& getBytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads from its own copy of the bytes.
class ByteArrayInputStream : public DataInputStream {
public:
    explicit ByteArrayInputStream(std::vector<uint8_t> bytes);
    // A null `data` is allowed when `size` is 0.
    ByteArrayInputStream(const uint8_t* data, std::size_t size);

    bool readBool() override;
    int32_t readInt32() override;
    int64_t readInt64() override;
    lang::String readString() override;
    // The number of bytes not yet read.
    std::size_t remaining() const { return bytes_.size() - position_; }

private:
    // Raises IOException unless `count` bytes are left to read.
    void require(std::size_t count, const char* what) const;
    uint64_t readLittleEndian(std::size_t count);

    std::vector<uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace io
}  // namespace cpp
