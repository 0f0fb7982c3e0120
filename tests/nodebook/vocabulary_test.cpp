// The vocabulary file: what the parser accepts and refuses, and how the
// library picks, keeps and reloads the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corra/exception.h"
#include "kelvo_test/files.h"
#include "nodebook/nodebook.h"
#include "nodebook/vocabulary.h"
#include "nodebook_testing.h"

namespace {

using cpp::lang::String;
using nodebook::detail::Vocabulary;
using nodebook::detail::parse;
using nodebook_test::utf8;

// Runs the parser on the text under the file name test.conf and returns the message of the
// exception it throws, so tests can match on the wording. A text that parses yields the marker
// "(accepted)", which no expected problem text contains, so an accepted bad line fails the test.
std::string messageOf(const std::string& text) {
    try {
        parse(text, String(u"test.conf"));
    } catch (const cpp::lang::Exception& e) {
        return e.getMessage().toUtf8();
    }
    return "(accepted)";
}

TEST(VocabularyParse, ReadsDefinitionsAsWritten) {
    // Fifty characters is the longest code the parser takes; the 51-character refusal is checked
    // in the next test.
    const std::string code50(50, 'X');
    // One text covers the lexical rules together: a UTF-8 byte order mark before the first
    // comment, CRLF line ends, blank and indented comment lines, tabs or runs of spaces between
    // fields, '-' as the parent of a top node, and a name that runs to the end of the line with
    // its outer blanks trimmed.
    const std::string text =
        "\xEF\xBB\xBF# a comment\r\n"
        "\r\n"
        "   # an indented comment\r\n"
        "node\tTOP\t-\t  Top  level \t\r\n"
        "node CHILD TOP Child #1\r\n"
        "object OBJ CHILD Sauvegarde g\xC3\xA9n\xC3\xA9rale\r\n"
        "func F_1 OBJ normal,admin,admin - First\r\n"
        "func " + code50 + " OBJ system,audit audit Longest\r\n";
    // Parents, children, objects and funcs are indices into the vectors in line order. CHILD is
    // node 1 with parent 0, OBJ is object 0 under node 1, and both func lines hang under object 0.
    const Vocabulary v = parse(text, String(u"test.conf"));

    ASSERT_EQ(v.nodes.size(), 2u);
    EXPECT_EQ(v.nodes[0].name.toUtf8(), "Top  level");  // inner blanks kept
    EXPECT_EQ(v.nodes[1].name.toUtf8(), "Child #1");    // no comments after a definition
    EXPECT_EQ(v.nodes[1].parent, 0u);
    EXPECT_EQ(v.nodes[0].children, std::vector<std::size_t>{1});
    ASSERT_EQ(v.objects.size(), 1u);
    EXPECT_EQ(v.objects[0].name.toUtf8(), "Sauvegarde g\xC3\xA9n\xC3\xA9rale");
    EXPECT_EQ(v.nodes[1].objects, std::vector<std::size_t>{0});
    ASSERT_EQ(v.funcs.size(), 2u);
    // The repeated admin in F_1's allowed list folds into one bit, and '-' in the defaults field
    // gives 0.
    EXPECT_EQ(v.funcs[0].allowed, unsigned{DEV_USER_NORMAL | DEV_USER_ADMIN});
    EXPECT_EQ(v.funcs[0].defaults, 0u);
    EXPECT_EQ(v.funcs[1].code.toUtf8(), code50);
    EXPECT_EQ(v.funcs[1].allowed, unsigned{DEV_USER_SYSTEM | DEV_USER_AUDIT});
    EXPECT_EQ(v.funcs[1].defaults, unsigned{DEV_USER_AUDIT});
    EXPECT_EQ(v.objects[0].funcs, (std::vector<std::size_t>{0, 1}));

    // find ignores case, so 'f_1' reaches F_1 at index 0, but it matches whole codes only, so the
    // prefix 'F_' finds nothing.
    const Vocabulary::Ref* ref = v.find(String(u"f_1"));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind, Vocabulary::FUNC);
    EXPECT_EQ(ref->index, 0u);
    EXPECT_EQ(v.find(String(u"F_")), nullptr);
}

// Each bad line follows a valid head of five lines, so it is line 6.
TEST(VocabularyParse, RefusesABadLineNamingFileAndLine) {
    const std::string head =
        "# head\n"
        "\n"
        "node N - Top\n"
        "object O N Object\n"
        "func F1 O admin admin Function one\n";
    // Each case pairs one bad line with a fragment that must appear in the message; the fragment
    // may stop short of the full wording.
    const struct {
        std::string line;
        const char* problem;
    } cases[] = {
        {"widget W N Name", "unknown kind of line 'widget'"},
        {"Node N2 - Name", "unknown kind of line 'Node'"},
        {"node N2", "incomplete line"},
        {"node N2 -", "incomplete line"},
        {"func F2 O admin admin", "incomplete line"},
        {"node N2 NOPE Name", "unknown parent node 'NOPE'"},
        {"node N2 N2 Its own parent", "unknown parent node 'N2'"},
        {"object O2 NOPE Name", "unknown node 'NOPE'"},
        {"object O2 F1 Name", "unknown node 'F1'"},      // a function is no node
        {"func F2 NOPE admin - Name", "unknown object 'NOPE'"},
        {"func F2 N admin - Name", "unknown object 'N'"},  // nor is a node an object
        {"func F2 O boss - Name", "unknown role 'boss'"},
        {"func F2 O Admin - Name", "unknown role 'Admin'"},
        {"func F2 O admin,,normal - Name", "unknown role ''"},
        {"func F2 O admin admin,normal Name", "default role of 'F2' is not among"},
        {"func F2 O - - Name", "no role may hold 'F2'"},
        {"func F1 O admin admin Again", "'F1' is already defined on line 5"},
        {"object N N Same as the node", "'N' is already defined on line 3"},
        {"func f2 O admin - Lower case", "code 'f2' is not an upper-case letter"},
        {"func F-2 O admin - Hyphen", "code 'F-2' is not"},
        {"func _F2 O admin - Leading underscore", "code '_F2' is not"},
        {"func " + std::string(51, 'X') + " O admin - Long", "is longer than 50 characters"},
    };
    // Every case runs twice, with LF and with CRLF ends throughout the head, so both endings must
    // give the same line number and the same tokens.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        std::string crlfHead = head;
        if (std::string(lineEnd) == "\r\n") {
            crlfHead.clear();
            for (char ch : head) crlfHead += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        for (const auto& c : cases) {
            // A valid func line follows the bad one, so the parser must stop at the first bad line
            // and not report a later line or the end of the text.
            const std::string message = messageOf(crlfHead + c.line + lineEnd + "func F9 O admin - More\n");
            // rfind from position 0 tests that the message starts with the file name and line
            // number.
            EXPECT_EQ(message.rfind("test.conf:6: ", 0), 0u) << c.line << " -> " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.line << " -> " << message;
        }
    }
}

TEST(VocabularyParse, RefusesAFileWithoutFunctionCodes) {
    // An empty text, comments only, and nodes and objects without any func line are all refused
    // the same way, with a message that names the file but no line.
    for (const char* text : {"", "# only a comment\n", "node N - Top\nobject O N Object\n"}) {
        EXPECT_EQ(messageOf(text), "test.conf: defines no function codes") << text;
    }
}

// The shipped file is the one source: the copy beside the library and the
// copy compiled into it are both that file, byte for byte, and it parses.
TEST(ShippedVocabularyFile, BesideTheLibraryAndBuiltInAreTheSourceFile) {
    // The expected text is read from the source tree, and an empty read stops the test before any
    // comparison could pass on two empty strings.
    const std::string source =
        kelvo::test::readFile(KELVO_SOURCE_DIR "/platform/nodebook/data/nodebook.conf");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(kelvo::test::readFile(KELVO_RESOURCE_DIR "/nodebook.conf"), source);
    EXPECT_EQ(nodebook::detail::builtInText(), source);
    EXPECT_NO_THROW(parse(source, String(u"nodebook.conf")));

    // Whether KELVO_NODEBOOK_FILE is unset or set to an empty string, vocabularyFile names the
    // copy beside the library; equivalent compares the files themselves, not the spelling of the
    // paths.
    nodebook_test::ScopedEnv unset("KELVO_NODEBOOK_FILE", nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(nodebook::detail::vocabularyFile().toUtf8(),
                                            KELVO_RESOURCE_DIR "/nodebook.conf"));
    nodebook_test::ScopedEnv empty("KELVO_NODEBOOK_FILE", "");
    EXPECT_TRUE(std::filesystem::equivalent(nodebook::detail::vocabularyFile().toUtf8(),
                                            KELVO_RESOURCE_DIR "/nodebook.conf"));
}

// Two minimal vocabularies that differ only in their one function code, so the code a call returns
// shows which file was read.
const char* const kOneCode = "node N - Top\nobject O N Object\nfunc FIRST O admin admin First\n";
const char* const kOtherCode = "node N - Top\nobject O N Object\nfunc SECOND O admin admin Second\n";

using VocabularyLoad = nodebook_test::VocabularyFileTest;

TEST_F(VocabularyLoad, ReadsTheNamedFileOnceUntilForgotten) {
    // After the file is rewritten, calls keep returning FIRST because the parsed vocabulary stays
    // cached; only forgetVocabulary makes the next call read SECOND from the file.
    write(kOneCode);
    EXPECT_EQ(utf8(tqGetFuncCodes(DEV_USER_ADMIN)), std::vector<std::string>{"FIRST"});
    write(kOtherCode);
    EXPECT_EQ(utf8(tqGetFuncCodes(DEV_USER_ADMIN)), std::vector<std::string>{"FIRST"});
    nodebook::detail::forgetVocabulary();
    EXPECT_EQ(utf8(tqGetFuncCodes(DEV_USER_ADMIN)), std::vector<std::string>{"SECOND"});
}

TEST_F(VocabularyLoad, NoFileThereMeansTheBuiltInVocabulary) {
    write(kOneCode);
    EXPECT_TRUE(tqCheckFuncCodes(DEV_USER_ADMIN, String(u"FIRST")));

    // The variable now names a file that does not exist; once the cache is dropped, the library
    // uses the built-in text, so FIRST from the earlier file is refused and the built-in first
    // code is accepted.
    env_.set(dir_.file("missing.conf").c_str());
    nodebook::detail::forgetVocabulary();
    const Vocabulary builtIn = parse(nodebook::detail::builtInText(), String(u"built in"));
    EXPECT_EQ(nodebook::detail::vocabulary()->funcs.size(), builtIn.funcs.size());
    EXPECT_FALSE(tqCheckFuncCodes(DEV_USER_ADMIN, String(u"FIRST")));
    EXPECT_TRUE(tqCheckFuncCodes(DEV_USER_ADMIN, builtIn.funcs.front().code));
}

// A file that is there but cannot be used fails every call (nothing is
// half loaded or cached), and is read again once it is mended.
TEST_F(VocabularyLoad, BadFileFailsEveryCallUntilMended) {
    write("node N - Top\nobject O N Object\nfunc FIRST O boss admin First\n");
    // The second call reads the file again and must fail with the same file and line, not return
    // an empty or earlier vocabulary.
    for (int call = 0; call < 2; ++call) {
        try {
            tqGetFuncCodes(DEV_USER_ADMIN);
            ADD_FAILURE() << "a malformed file was used";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(e.getMessage().toUtf8().rfind(file() + ":3: unknown role 'boss'", 0), 0u)
                << e.getMessage().toUtf8();
        }
    }
    // Writing a good file is enough to recover without forgetVocabulary, since the failed loads
    // left nothing in the cache.
    write(kOneCode);
    EXPECT_EQ(utf8(tqGetFuncCodes(DEV_USER_ADMIN)), std::vector<std::string>{"FIRST"});

    // A directory where the file should be is no reason to fall back either.
    env_.set(dir_.path().c_str());
    // The cache now holds the good file, so it is dropped before the directory is tried.
    nodebook::detail::forgetVocabulary();
    try {
        tqGetObjectName(String(u"FIRST"));
        ADD_FAILURE() << "a directory was taken for no file";
    } catch (const cpp::lang::Exception& e) {
        // The message must start with the directory path followed by "cannot read"; a fall back to
        // the built-in vocabulary would make the call return instead.
        EXPECT_EQ(e.getMessage().toUtf8().rfind(dir_.path() + ": cannot read", 0), 0u)
            << e.getMessage().toUtf8();
    }
}

}  // namespace
