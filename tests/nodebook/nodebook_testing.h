// Helpers shared by the nodebook tests: environment variables set for the
// length of a test, a canonical text form of function trees, and a fixture
// that makes the library load a vocabulary file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelvo_test/files.h"
#include "nodebook/nodebook.h"
#include "nodebook/vocabulary.h"

namespace nodebook_test {

// Sets (or unsets, with a null value) an environment variable and puts the
// previous state back when it goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(hadOld_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const char* value) {
        if (value != nullptr) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    bool hadOld_ = false;
    std::string old_;
};

inline void render(const std::vector<tqNodeObject>& nodes, const std::string& indent, std::string& out) {
    for (const tqNodeObject& node : nodes) {
        out += indent + node.code.toUtf8() + " \"" + node.name.toUtf8() + "\"\n";
        for (const tqNodeEntry& entry : node.entries) {
            out += indent + "  " + entry.objectCode.toUtf8() + ":";
            for (const auto& code : entry.funcCodes) out += " " + code.toUtf8();
            out += "\n";
        }
        render(node.children, indent + "  ", out);
    }
}

// One line per node (code and name) and per entry (object code: codes),
// children indented below their node's entries.
inline std::string render(const std::vector<tqNodeObject>& nodes) {
    std::string out;
    render(nodes, "", out);
    return out;
}

inline std::vector<std::string> utf8(const std::vector<cpp::lang::String>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(t.toUtf8());
    return out;
}

inline std::vector<cpp::lang::String> texts(const std::vector<std::string>& utf8Texts) {
    std::vector<cpp::lang::String> out;
    for (const auto& t : utf8Texts) out.push_back(cpp::lang::String::fromUtf8(t));
    return out;
}

// Makes the library use the file `file()` (written by the test) instead of
// the shipped vocabulary, and the shipped one again afterwards.
class VocabularyFileTest : public ::testing::Test {
protected:
    VocabularyFileTest() : env_("KELVO_NODEBOOK_FILE", nullptr) {
        env_.set(file().c_str());
        nodebook::detail::forgetVocabulary();
    }
    ~VocabularyFileTest() override { nodebook::detail::forgetVocabulary(); }

    std::string file() const { return dir_.file("vocabulary.conf"); }
    void write(const std::string& text) const { kelvo::test::writeFile(file(), text); }

    kelvo::test::TempDir dir_{"nodebook"};
    ScopedEnv env_;
};

}  // namespace nodebook_test
