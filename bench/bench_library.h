// Opens the library the way the host does before its managers are used:
// for benchmark programs built with KELVO_RESOURCE_DIR (the catalogue's
// directory in the build tree).
#ifndef KELVO_BENCH_BENCH_LIBRARY_H
#define KELVO_BENCH_BENCH_LIBRARY_H

#include <stdexcept>

#include "core/library.h"
#include "corra/string.h"
#include "corra/system.h"

namespace bench {

// Initialises the registered library with the build tree's resources, so
// that its catalogue answers; throws when the library is not registered.
inline void openCatalogue() {
    auto* lib = dynamic_cast<tqKELVOLibrary*>(
        cpp::system::LibManager::getInstance()->findLib(cpp::lang::String(u"kelvo")));
    if (lib == nullptr) throw std::runtime_error("the library is not registered");
    const cpp::system::AppSettings settings(cpp::lang::String::fromUtf8(KELVO_RESOURCE_DIR));
    const cpp::system::AppContext context;
    lib->init(&settings, &context);
}

}  // namespace bench

#endif
