/*
 * Tests the init and release cycle of the library registered as "kelvo" and the global catalogue
 * pointer moduleResourceLoader that init opens and release closes. LibraryFrame fetches the
 * library from LibManager, releases it before and after each test, and restores
 * kelvo::core::loaderAllocator, which one test swaps for an allocator that always fails. Rejected
 * arguments, a missing catalogue file and a failed allocation must each raise a
 * SharedLibraryException and leave the catalogue null, while a second init keeps the first
 * catalogue. Catalogue lookups, error building and the hostrim strings, which need no init, are
 * checked last.
 */
#include <gtest/gtest.h>

#include "core/library.h"
#include "corra/exception.h"
#include "corra/system.h"

namespace {

using cpp::lang::Exception;
using cpp::lang::String;
using cpp::system::AppContext;
using cpp::system::AppSettings;
using cpp::system::SharedLibraryException;

// dynamic_cast gives null when the object registered under "kelvo" is not a tqKELVOLibrary, and
// SetUp asserts against that.
tqKELVOLibrary* registered() {
    return dynamic_cast<tqKELVOLibrary*>(
        cpp::system::LibManager::getInstance()->findLib(String(u"kelvo")));
}

// Every test starts and ends with the catalogue closed.
class LibraryFrame : public ::testing::Test {
protected:
    void SetUp() override {
        lib = registered();
        ASSERT_NE(lib, nullptr);
        // Closes any catalogue left open by loading or by an earlier test, since every test
        // expects moduleResourceLoader to start null.
        lib->release();
    }
    void TearDown() override {
        // The allocator goes back before release so that a failing allocator set by one test never
        // reaches the next.
        kelvo::core::loaderAllocator = savedAllocator;
        if (lib != nullptr) lib->release();
    }

    // Expects init to fail with a SharedLibraryException (never a more
    // specific class) and returns it.
    SharedLibraryException initFailure(const AppSettings* s, const AppContext* c) {
        try {
            lib->init(s, c);
        } catch (const SharedLibraryException& e) {
            EXPECT_EQ(String(e.getClassName()), String(u"SharedLibraryException"));
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected exception " << e.what();
            // Rethrown so gtest also records the stray exception against the test.
            throw;
        }
        ADD_FAILURE() << "init did not fail";
        // Returned only after a failure is recorded, with an empty message, so the caller's later
        // checks fail instead of crashing.
        return SharedLibraryException(String());
    }

    tqKELVOLibrary* lib = nullptr;
    // Points at the build-time resource directory, where init looks for kelvo.mo.
    AppSettings settings{String::fromUtf8(KELVO_RESOURCE_DIR)};
    AppContext context{String(u"test")};
    // Copied when the fixture is built, which is before SetUp runs and before any test replaces
    // the global.
    kelvo::core::LoaderAllocator savedAllocator = kelvo::core::loaderAllocator;
};

const String kSettingsNull(u"The object of the application settings is null.");
const String kContextNull(u"The object of the application context is null.");

TEST_F(LibraryFrame, RegisteredAtLoadAndNamedKelvo) {
    EXPECT_EQ(String(lib->name()), String(u"kelvo"));
    lib->init(&settings, &context);
    EXPECT_EQ(String(lib->name()), String(u"kelvo"));
}

TEST_F(LibraryFrame, NullArgumentsAreRejectedSettingsFirst) {
    struct Case {
        const AppSettings* settings;
        const AppContext* context;
        // Refers to the namespace-level constants, which outlive the loop.
        const String& message;
    };
    const Case cases[] = {
        {nullptr, nullptr, kSettingsNull},
        {nullptr, &context, kSettingsNull},
        {&settings, nullptr, kContextNull},
    };
    for (const auto& c : cases) {
        SharedLibraryException e = initFailure(c.settings, c.context);
        EXPECT_EQ(e.getMessage(), c.message);
        EXPECT_EQ(e.getErrorId(), Exception::NO_MAPPED_ERROR_ID);
        EXPECT_TRUE(e.getErrorProvider().isEmpty());
        EXPECT_EQ(moduleResourceLoader, nullptr);
    }
}

TEST_F(LibraryFrame, SecondInitKeepsTheFirstCatalogue) {
    lib->init(&settings, &context);
    cpp::util::IResourceLoader* first = moduleResourceLoader;
    ASSERT_NE(first, nullptr);
    lib->init(&settings, &context);
    EXPECT_EQ(moduleResourceLoader, first);

    // A null argument is still an error, and leaves the catalogue in place.
    EXPECT_EQ(initFailure(nullptr, &context).getMessage(), kSettingsNull);
    // The rejected call did not close the catalogue that was already open.
    EXPECT_EQ(moduleResourceLoader, first);
}

TEST_F(LibraryFrame, ReleaseTwiceThenInitAgain) {
    lib->init(&settings, &context);
    lib->release();
    EXPECT_EQ(moduleResourceLoader, nullptr);
    // A second release with nothing open is allowed and changes nothing.
    lib->release();
    EXPECT_EQ(moduleResourceLoader, nullptr);
    lib->init(&settings, &context);
    EXPECT_NE(moduleResourceLoader, nullptr);
}

TEST_F(LibraryFrame, MissingCatalogueLeavesItClosed) {
    AppSettings nowhere(String(u"/nonexistent/kelvo-resources"));
    SharedLibraryException e = initFailure(&nowhere, &context);
    EXPECT_NE(e.getMessage().find(u"/nonexistent/kelvo-resources/kelvo.mo"), String::NO_POSITION)
        << e.getMessage().toUtf8();
    EXPECT_EQ(moduleResourceLoader, nullptr);
    // The failure changed nothing: a later init with good settings works.
    lib->init(&settings, &context);
    EXPECT_NE(moduleResourceLoader, nullptr);
}

TEST_F(LibraryFrame, OutOfMemoryBecomesSharedLibraryException) {
    // Every allocation fails, so init must report an empty message with the fixed error id below
    // and leave no catalogue.
    kelvo::core::loaderAllocator = [](std::size_t) -> void* { return nullptr; };
    SharedLibraryException e = initFailure(&settings, &context);
    EXPECT_TRUE(e.getMessage().isEmpty());
    EXPECT_EQ(static_cast<unsigned>(e.getErrorId()), 0x8007000EU);
    EXPECT_EQ(moduleResourceLoader, nullptr);
}

TEST_F(LibraryFrame, CatalogueGivesKeyForUnknownText) {
    lib->init(&settings, &context);
    // A key with no entry comes back unchanged as its own text.
    EXPECT_EQ(moduleResourceLoader->loadString(u"IDS_NO_SUCH_KEY"), String(u"IDS_NO_SUCH_KEY"));
}

TEST_F(LibraryFrame, CatalogueErrorsCarryTheTextTheValueAndTheCause) {
    lib->init(&settings, &context);
    const Exception plain = tqCatalogueError(u"IDS_SETTING_MISSING", u"KELVO_X");
    EXPECT_EQ(plain.getMessage(), String(u"The deployment setting KELVO_X is not set."));
    EXPECT_EQ(plain.getErrorId(), Exception::NO_MAPPED_ERROR_ID);
    EXPECT_EQ(plain.getCause(), nullptr);

    // The Exception argument becomes the cause with its message and id intact, while the new
    // exception's own id stays unmapped.
    const Exception caused = tqCatalogueError(u"IDS_SETTING_MISSING", Exception(u"server said no", 1146), u"KELVO_Y");
    EXPECT_EQ(caused.getMessage(), String(u"The deployment setting KELVO_Y is not set."));
    EXPECT_EQ(caused.getErrorId(), Exception::NO_MAPPED_ERROR_ID);
    ASSERT_NE(caused.getCause(), nullptr);
    EXPECT_EQ(caused.getCause()->getMessage(), String(u"server said no"));
    EXPECT_EQ(caused.getCause()->getErrorId(), 1146);
}

// A plain test without the fixture, so no init happens; text equal to its key means the lookup
// fell back to the key.
TEST(HostrimStrings, ComeFromTheWrappersCatalogueWithoutInit) {
    for (const char16_t* key : {u"IDS_NULL_ARGUMENT", u"IDS_VOBCMD_TIME_OUT"}) {
        String text = tqLoadHostrimString(key);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_NE(text, String(key)) << "hostrim.mo was not found beside libhostrim.so";
    }
}

}  // namespace
