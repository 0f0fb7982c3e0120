#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "corra/exception.h"
#include "corra/io.h"
#include "nodebook/vocabulary.h"

namespace nodebook {
namespace detail {

using cpp::lang::Exception;
using cpp::lang::String;

namespace {

[[noreturn]] void unreadable(const String& path, int error) {
    throw Exception(String::format(u"%s: cannot read the vocabulary file: %s", path,
                                   std::generic_category().message(error)));
}

// Reads the whole file at `path` into `text`. False when nothing is there;
// anything else that keeps the file from being read raises.
bool readIfPresent(const String& path, std::string& text) {
    const std::string file = path.toUtf8();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        unreadable(path, errno);
    }
    if (S_ISDIR(st.st_mode)) unreadable(path, EISDIR);
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> in(std::fopen(file.c_str(), "rb"));
    if (!in) unreadable(path, errno);
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, n);
    if (std::ferror(in.get())) unreadable(path, EIO);
    return true;
}

Vocabulary load() {
    const String file = vocabularyFile();
    std::string text;
    if (readIfPresent(file, text)) return parse(text, file);
    return parse(builtInText(), String(u"nodebook.conf (built in)"));
}

// The loaded vocabulary; null until a load succeeds.
struct State {
    std::mutex mutex;
    std::shared_ptr<const Vocabulary> loaded;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

String vocabularyFile() {
    const char* file = std::getenv("KELVO_NODEBOOK_FILE");
    if (file != nullptr && *file != '\0') return String::fromUtf8(file);
    // The directory of the file this very function was loaded from.
    const String dir = cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&vocabularyFile));
    return cpp::io::Path::dataFile(dir, String(u"nodebook.conf"));
}

std::shared_ptr<const Vocabulary> vocabulary() {
    State& s = state();
    // Loading under the lock keeps a second caller waiting for the first
    // load instead of reading the file again; a load that raises stores
    // nothing, so the next call tries again.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loaded) s.loaded = std::make_shared<const Vocabulary>(load());
    return s.loaded;
}

void forgetVocabulary() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded.reset();
}

}  // namespace detail
}  // namespace nodebook
