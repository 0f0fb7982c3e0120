// The vocabulary behind nodebook.h as data, with the parser of its file
// format (described at the head of data/nodebook.conf) and the loader that
// picks the file. The public functions in nodebook.h are all a caller needs;
// this header is for nodebook's own sources and its tests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "corra/string.h"

namespace nodebook {
namespace detail {

// The longest code the vocabulary accepts, in characters (the width of the
// column that stores a user's function codes).
constexpr std::size_t MAX_CODE_LENGTH = 50;

// Index values below are positions in the vectors of the same Vocabulary.
constexpr std::size_t NO_PARENT = static_cast<std::size_t>(-1);

struct Node {
    cpp::lang::String code;
    cpp::lang::String name;
    std::size_t parent = NO_PARENT;
    std::vector<std::size_t> children;  // nodes, in file order
    std::vector<std::size_t> objects;   // objects, in file order
};

struct Object {
    cpp::lang::String code;
    cpp::lang::String name;
    std::size_t node = 0;
    std::vector<std::size_t> funcs;  // function codes, in file order
};

struct Func {
    cpp::lang::String code;
    cpp::lang::String name;
    std::size_t object = 0;
    unsigned allowed = 0;   // DEV_USER_TYPE bits of the roles that may hold it
    unsigned defaults = 0;  // the roles whose new users are given it
};

struct Vocabulary {
    enum Kind { NODE, OBJECT, FUNC };
    struct Ref {
        Kind kind;
        std::size_t index;
    };

    std::vector<Node> nodes;      // in file order, parents before children
    std::vector<Object> objects;  // in file order
    std::vector<Func> funcs;      // in file order: the vocabulary order
    // Every code, under its key (see codeKey).
    std::unordered_map<std::u16string, Ref> codes;

    // The definition of `code`, ASCII letter case ignored; null when unknown.
    // The pointer lives as long as the vocabulary.
    const Ref* find(const cpp::lang::String& code) const;
};

// `code` with ASCII letters folded to upper case: the form codes are compared
// and looked up in.
std::u16string codeKey(const cpp::lang::String& code);

// The vocabulary that the UTF-8 `text` defines. A text that breaks a rule of
// the format raises cpp::lang::Exception whose message begins
// "<fileName>:<line>: " and says what is wrong; a text that defines no
// function code raises one that begins "<fileName>: ". Nothing partial is
// ever returned.
Vocabulary parse(const std::string& text, const cpp::lang::String& fileName);

// The text of data/nodebook.conf as the library was built with it.
const std::string& builtInText();

// The file the loader reads: KELVO_NODEBOOK_FILE when it is set and not
// empty, otherwise nodebook.conf with the data of libnodebook.so (in its
// directory, or in the data directory there: cpp::io::Path::dataFile). The
// file need not exist.
cpp::lang::String vocabularyFile();

// The vocabulary in use: at the first call (and at each call after a failed
// one) it parses vocabularyFile(), or builtInText() when no file is there; a
// file that cannot be read or parsed raises cpp::lang::Exception naming it.
// Later calls return the same vocabulary. Safe from any thread; the result
// stays valid while the caller holds it, even across forgetVocabulary().
std::shared_ptr<const Vocabulary> vocabulary();

// Drops the vocabulary in use, so that the next call of vocabulary() loads
// again (tests use it to switch files within one process).
void forgetVocabulary();

}  // namespace detail
}  // namespace nodebook
