/*
 * Turns the vocabulary text into flat vectors of nodes, objects and function codes that refer to
 * each other by index. parse cuts the text into lines and feeds them in order to one Parser. A
 * definition may only refer to codes defined on earlier lines, and it is fully checked before it
 * is stored. The first broken rule throws with the file name and line number, dropping everything
 * parsed so far. codeKey gives the folded form used by both the duplicate check and every later
 * lookup.
 */
#include "nodebook/vocabulary.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "corra/exception.h"
#include "nodebook/nodebook.h"

namespace nodebook {
namespace detail {

using cpp::lang::Exception;
using cpp::lang::String;

// Only a to z are folded; any other unit, a non-ASCII letter included, must match exactly.
std::u16string codeKey(const String& code) {
    std::u16string key = code.str();
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return key;
}

// Elements of an unordered_map keep their place as it grows, so the pointer stays valid as long as
// the vocabulary.
const Vocabulary::Ref* Vocabulary::find(const String& code) const {
    const auto it = codes.find(codeKey(code));
    return it == codes.end() ? nullptr : &it->second;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A definition line cut into its leading fields and the name that follows.
struct Fields {
    std::vector<std::string> fields;
    std::string name;  // the rest of the line, blanks cut from both ends
};

// The first `count` blank-separated fields of `line` and the rest of it.
// Fewer fields leave `fields` short; the caller tells that apart.
Fields cut(const std::string& line, std::size_t count) {
    // Example: cut("func BACKUP JOBS admin,normal admin  Back up ", 5) gives the fields func,
    // BACKUP, JOBS, admin,normal and admin, and the name "Back up". Blanks inside the name are
    // kept. A line with fewer fields returns early with an empty name.
    Fields out;
    std::size_t pos = 0;
    while (out.fields.size() < count) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos == line.size()) return out;
        const std::size_t start = pos;
        while (pos < line.size() && !isBlank(line[pos])) ++pos;
        out.fields.push_back(line.substr(start, pos - start));
    }
    std::size_t end = line.size();
    while (pos < end && isBlank(line[pos])) ++pos;
    while (end > pos && isBlank(line[end - 1])) --end;
    out.name = line.substr(pos, end - pos);
    return out;
}

// Builds a Vocabulary line by line, refusing the first line that breaks a
// rule with the file name and the line number.
class Parser {
public:
    explicit Parser(const String& fileName) : fileName_(fileName) {}

    void parseLine(std::size_t number, const std::string& line) {
        number_ = number;
        const Fields head = cut(line, 1);
        // Blank lines and lines whose first field starts with '#' are skipped. The kind word must
        // be in lower case; the line is then cut again with the field count of its kind.
        if (head.fields.empty() || head.fields[0][0] == '#') return;
        const std::string& kind = head.fields[0];
        if (kind == "node") {
            addNode(cut(line, 3));
        } else if (kind == "object") {
            addObject(cut(line, 3));
        } else if (kind == "func") {
            addFunc(cut(line, 5));
        } else {
            fail("unknown kind of line '" + kind + "' (expected node, object or func)");
        }
    }

    Vocabulary finish() {
        // Also refuses a text holding only comments, nodes and objects. Because v_ is moved out,
        // finish comes once, after the last line.
        if (v_.funcs.empty()) {
            throw Exception(String::format(u"%s: defines no function codes", fileName_));
        }
        return std::move(v_);
    }

private:
    void addNode(const Fields& f) {
        require(f, 3, "node <code> <parent node|-> <name...>");
        const std::u16string key = newCode(f.fields[1]);
        std::size_t parent = NO_PARENT;
        // The parent is looked up before this node is defined, so a node cannot name itself. A
        // parent must come on an earlier line, which keeps parents before children.
        if (f.fields[2] != "-") parent = reference(f.fields[2], Vocabulary::NODE, "parent node");
        const std::size_t index = v_.nodes.size();
        Node node;
        node.code = String::fromUtf8(f.fields[1]);
        node.name = String::fromUtf8(f.name);
        node.parent = parent;
        v_.nodes.push_back(std::move(node));
        // The parent is reached by index after the push, so growing the vector leaves nothing
        // stale.
        if (parent != NO_PARENT) v_.nodes[parent].children.push_back(index);
        define(key, Vocabulary::NODE, index);
    }

    void addObject(const Fields& f) {
        require(f, 3, "object <code> <node> <name...>");
        const std::u16string key = newCode(f.fields[1]);
        const std::size_t node = reference(f.fields[2], Vocabulary::NODE, "node");
        const std::size_t index = v_.objects.size();
        Object object;
        object.code = String::fromUtf8(f.fields[1]);
        object.name = String::fromUtf8(f.name);
        object.node = node;
        v_.objects.push_back(std::move(object));
        v_.nodes[node].objects.push_back(index);
        define(key, Vocabulary::OBJECT, index);
    }

    void addFunc(const Fields& f) {
        require(f, 5, "func <code> <object> <roles> <default roles> <name...>");
        const std::u16string key = newCode(f.fields[1]);
        const std::size_t object = reference(f.fields[2], Vocabulary::OBJECT, "object");
        const unsigned allowed = roles(f.fields[3]);
        const unsigned defaults = roles(f.fields[4]);
        if (allowed == 0) fail("no role may hold '" + f.fields[1] + "'");
        // Example: allowed "admin,normal" gives 2|8 = 10 and defaults "system" gives 1; 1 & ~10 is
        // not zero, so the line is refused. A defaults field of "-" gives 0 and always passes.
        if ((defaults & ~allowed) != 0) {
            fail("a default role of '" + f.fields[1] + "' is not among the roles that may hold it");
        }
        const std::size_t index = v_.funcs.size();
        Func func;
        func.code = String::fromUtf8(f.fields[1]);
        func.name = String::fromUtf8(f.name);
        func.object = object;
        func.allowed = allowed;
        func.defaults = defaults;
        v_.funcs.push_back(std::move(func));
        v_.objects[object].funcs.push_back(index);
        define(key, Vocabulary::FUNC, index);
    }

    void require(const Fields& f, std::size_t count, const char* form) const {
        // A definition without a display name is incomplete too.
        if (f.fields.size() < count || f.name.empty()) {
            fail(std::string("incomplete line (expected: ") + form + ")");
        }
    }

    // The key of a code about to be defined; refuses a malformed or taken code.
    std::u16string newCode(const std::string& code) const {
        // The code is never empty, because cut makes no empty fields. The file must spell codes in
        // upper case. Form is checked before length, so a code that breaks both reports its form.
        bool wellFormed = code[0] >= 'A' && code[0] <= 'Z';
        for (char c : code) {
            wellFormed = wellFormed && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        }
        if (!wellFormed) {
            fail("code '" + code +
                 "' is not an upper-case letter followed by upper-case letters, digits and "
                 "underscores");
        }
        if (code.size() > MAX_CODE_LENGTH) {
            fail("code '" + code + "' is longer than " + std::to_string(MAX_CODE_LENGTH) +
                 " characters");
        }
        const std::u16string key = codeKey(String::fromUtf8(code));
        // Nodes, objects and functions share one set of keys, so no code may be reused across
        // kinds.
        const auto taken = lineOf_.find(key);
        if (taken != lineOf_.end()) {
            fail("code '" + code + "' is already defined on line " + std::to_string(taken->second));
        }
        return key;
    }

    void define(const std::u16string& key, Vocabulary::Kind kind, std::size_t index) {
        v_.codes.emplace(key, Vocabulary::Ref{kind, index});
        lineOf_.emplace(key, number_);
    }

    // The index of a node or object defined on an earlier line.
    std::size_t reference(const std::string& code, Vocabulary::Kind kind, const char* what) const {
        const Vocabulary::Ref* ref = v_.find(String::fromUtf8(code));
        // A code of the wrong kind is reported as unknown.
        if (ref == nullptr || ref->kind != kind) {
            fail(std::string("unknown ") + what + " '" + code + "'");
        }
        return ref->index;
    }

    // The role bits of a comma list of role words, or of "-".
    unsigned roles(const std::string& list) const {
        // "-" means no role only as the whole field. An empty word, as in "admin,", reaches role
        // and is refused; a repeated role just sets its bit again.
        if (list == "-") return 0;
        unsigned bits = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = list.find(',', start);
            const std::string word = list.substr(start, comma == std::string::npos ? comma : comma - start);
            bits |= role(word);
            if (comma == std::string::npos) return bits;
            start = comma + 1;
        }
    }

    unsigned role(const std::string& word) const {
        if (word == "system") return DEV_USER_SYSTEM;
        if (word == "admin") return DEV_USER_ADMIN;
        if (word == "audit") return DEV_USER_AUDIT;
        if (word == "normal") return DEV_USER_NORMAL;
        // fail never returns, so no value is missing after it.
        fail("unknown role '" + word + "' (expected system, admin, audit, normal or -)");
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw Exception(String::format(u"%s:%s: %s", fileName_, static_cast<unsigned long long>(number_),
                                       String::fromUtf8(problem)));
    }

    String fileName_;
    Vocabulary v_;
    std::unordered_map<std::u16string, std::size_t> lineOf_;  // line of each code's definition
    std::size_t number_ = 0;                                  // the line being parsed
};

}  // namespace

Vocabulary parse(const std::string& text, const String& fileName) {
    Parser parser(fileName);
    std::size_t start = 0;
    // Skipping the mark leaves line numbers unchanged.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // a byte-order mark some editors add
    // Running while start is at most the size parses a last line that lacks a newline. A text
    // ending in a newline yields a final empty line, which is skipped. A trailing carriage return
    // is dropped, so CRLF files parse the same.
    for (std::size_t number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parser.parseLine(number, line);
        start = end + 1;
    }
    return parser.finish();
}

}  // namespace detail
}  // namespace nodebook
