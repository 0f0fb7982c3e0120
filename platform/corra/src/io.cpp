/*
 * Locates and names files on Linux, and writes text to files or to memory. Path finds the
 * directory of the module that holds a code address through the dynamic loader, using
 * /proc/self/exe for the main program. It also joins paths with exactly one slash, and dataFile
 * prefers a copy under the KELVO_LIB_TO_DATA subdirectory. FileStreamWriter opens its FILE* in the
 * constructor and converts each text to UTF-8 as it writes it. close flushes and releases the
 * file, after which writes throw. StringStreamWriter collects text in memory.
 */
#include "corra/io.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

namespace cpp {
namespace io {

using lang::String;

namespace {

std::string errorText(int error) { return std::generic_category().message(error); }

String quoted(const String& path) { return String(u"'") + path + String(u"'"); }

// The file of the main program: the loader knows it only by argv[0], which
// may be relative or a bare name found through PATH, so ask the kernel.
std::string executableFile() {
    // readlink does not NUL-terminate and returns the length it wrote. A result that fills the
    // whole buffer may be truncated, so it is treated as failure and gives an empty name.
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::string();
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace

String Path::getModulePath(const void* addressInModule) {
    Dl_info info{};
    struct link_map* map = nullptr;
    // Throws for a null address, or for one that dladdr1 finds in no loaded module.
    if (addressInModule == nullptr ||
        ::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        throw IOException(String(u"The address belongs to no loaded module."));
    }
    std::string file;
    // Tried in order: the link map's name; then the executable file when the link map's name is
    // empty; then dladdr's file name.
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        file = map->l_name;
    } else if (map != nullptr && map->l_name != nullptr) {
        file = executableFile();  // the main program has an empty name
    } else if (info.dli_fname != nullptr) {
        file = info.dli_fname;
    }
    if (!file.empty() && file[0] != '/') {
        // A module loaded by a relative name: resolve against the current
        // directory as the loader did.
        if (char* absolute = ::realpath(file.c_str(), nullptr)) {
            file = absolute;
            std::free(absolute);
        }
    }
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        throw IOException(String(u"The file of the module at the address is unknown."));
    }
    // Keeps the directory part; e.g. "/usr/lib/libx.so" gives "/usr/lib", while "/libx.so" gives
    // "/" rather than an empty string.
    return String::fromUtf8(slash == 0 ? std::string("/") : file.substr(0, slash));
}

// Examples: ("a", "b"), ("a/", "b") and ("a/", "/b") all give "a/b". When either side is empty,
// the other is returned unchanged.
String Path::combine(const String& dir, const String& name) {
    if (dir.isEmpty()) return name;
    if (name.isEmpty()) return dir;
    const bool dirSlash = dir.endsWith(String(u"/"));
    const bool nameSlash = name.startsWith(String(u"/"));
    if (dirSlash && nameSlash) return dir + name.substring(1);
    if (dirSlash || nameSlash) return dir + name;
    return dir + String(u"/") + name;
}

// The path under the data subdirectory wins when it exists as a file or directory; otherwise
// dir/name is returned without checking it.
String Path::dataFile(const String& dir, const String& name) {
    const String installed = combine(combine(dir, String::fromUtf8(KELVO_LIB_TO_DATA)), name);
    return File::exists(installed) ? installed : combine(dir, name);
}

bool File::exists(const String& path) {
    struct stat st {};
    if (::stat(path.toUtf8().c_str(), &st) != 0) return false;
    // stat follows symbolic links. Devices, sockets and pipes count as not existing.
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

StreamWriter::~StreamWriter() = default;

void StreamWriter::writeLine(const String& text) {
    write(text);
    write(String(u"\n"));
}

FileStreamWriter::FileStreamWriter(const String& path)
    : path_(path), file_(std::fopen(path.toUtf8().c_str(), "wbe")) {
    if (file_ == nullptr) {
        // errno is saved before building the message, since the string calls may change it.
        int error = errno;
        throw IOException(String(u"Cannot open the file ") + quoted(path_) +
                          String(u" for writing: ") + String::fromUtf8(errorText(error)));
    }
}

FileStreamWriter::~FileStreamWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

void FileStreamWriter::write(const String& text) {
    if (file_ == nullptr) {
        throw IOException(String(u"The file ") + quoted(path_) + String(u" is closed."));
    }
    const std::string bytes = text.toUtf8();
    // An empty text is skipped rather than passed to fwrite.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        int error = errno;
        throw IOException(String(u"Cannot write to the file ") + quoted(path_) + String(u": ") +
                          String::fromUtf8(errorText(error)));
    }
}

// One write call, so text and newline go through a single UTF-8 conversion and fwrite.
void FileStreamWriter::writeLine(const String& text) { write(text + String(u"\n")); }

void FileStreamWriter::close() {
    if (file_ == nullptr) return;
    // file_ is cleared first, so a throw still leaves the writer closed and the destructor will
    // not fclose the file a second time. Of the flush and close errors, the first one seen is the
    // one reported.
    std::FILE* file = file_;
    file_ = nullptr;
    int error = 0;
    if (std::fflush(file) != 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) {
        throw IOException(String(u"Cannot write to the file ") + quoted(path_) + String(u": ") +
                          String::fromUtf8(errorText(error)));
    }
}

void StringStreamWriter::write(const String& text) { text_ += text; }

void StringStreamWriter::writeLine(const String& text) {
    text_ += text;
    text_ += u'\n';
}

}  // namespace io
}  // namespace cpp
