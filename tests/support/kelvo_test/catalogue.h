// The library's message catalogue in tests: opened the way the host opens it,
// from the resource directory of the build (KELVO_RESOURCE_DIR, a compile
// definition of every test executable).
//
// Only for test executables that link the library: this header reaches into
// it through "core/library.h".
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/library.h"
#include "corra/system.h"

namespace kelvo {
namespace test {

namespace detail {
inline tqKELVOLibrary* findKelvoLibrary() {
    return dynamic_cast<tqKELVOLibrary*>(
        cpp::system::LibManager::getInstance()->findLib(cpp::lang::String(u"kelvo")));
}
}  // namespace detail

// The library object registered with the host's library manager. Throws
// std::runtime_error when none is registered; GoogleTest reports that as a
// failure of the test (or of the fixture's SetUp) that asked.
inline tqKELVOLibrary* kelvoLibrary() {
    tqKELVOLibrary* lib = detail::findKelvoLibrary();
    if (lib == nullptr) throw std::runtime_error("the library \"kelvo\" is not registered");
    return lib;
}

// Opens the catalogue; does nothing when it is already open. Throws what
// kelvoLibrary or the library's init throws (the catalogue then stays closed).
inline void openCatalogue() {
    const cpp::system::AppSettings settings(cpp::lang::String::fromUtf8(KELVO_RESOURCE_DIR));
    const cpp::system::AppContext context;
    kelvoLibrary()->init(&settings, &context);
}

// Closes the catalogue, whoever opened it; does nothing when it is closed or
// no library is registered (openCatalogue has failed then).
inline void closeCatalogue() {
    if (tqKELVOLibrary* lib = detail::findKelvoLibrary()) lib->release();
}

// A fixture with the catalogue open during every test. Fixtures that override
// SetUp or TearDown call these.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { openCatalogue(); }
    void TearDown() override { closeCatalogue(); }
};

}  // namespace test
}  // namespace kelvo
