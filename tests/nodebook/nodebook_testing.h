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
using kelvo::test::ScopedEnv;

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
