/*
 * The library object the host drives, and the message catalogue shared by every error path. init
 * checks its arguments and then the vendor domain. It then allocates the catalogue through the
 * replaceable loaderAllocator, constructs it in place, and stores it in moduleResourceLoader.
 * release deletes it and resets the pointer. tqLoadString and the tqCatalogueError builders read
 * that pointer, so messages come from the catalogue only between a successful init and release,
 * and are the bare key otherwise.
 */
#include "core/library.h"

#include <new>

#include "core/contract_ids.h"
#include "corra/exception.h"
#include "hostrim/hostrim.h"

cpp::util::IResourceLoader* moduleResourceLoader = nullptr;

namespace kelvo {
namespace core {
namespace {
// The nothrow form returns null on failure, which openCatalogue and init turn into an
// out-of-memory error.
void* allocateNoThrow(std::size_t size) { return ::operator new(size, std::nothrow); }
}  // namespace
LoaderAllocator loaderAllocator = &allocateNoThrow;
}  // namespace core
}  // namespace kelvo

namespace {

// The error id of an allocation failure as the host's platform reports it.
const int E_OUTOFMEMORY_ID = static_cast<int>(0x8007000EU);

// The one registration object: hands the library to the host's library
// manager while the module is loaded.
cpp::system::SharedLibraryAutoReg<tqKELVOLibrary> registration;

cpp::util::IResourceLoader* openCatalogue(const cpp::system::AppSettings* settings,
                                          const cpp::system::AppContext* context) {
    void* memory = kelvo::core::loaderAllocator(sizeof(cpp::util::MoResourceLoader));
    // Null here propagates up; init converts it into OutOfMemoryException and then into
    // SharedLibraryException.
    if (memory == nullptr) return nullptr;
    try {
        cpp::lang::String file =
            getResourceFileName(cpp::lang::String(u"kelvo"), settings, context, cpp::lang::String(u"mo"));
        // The object is constructed in place in memory obtained from loaderAllocator.
        return new (memory) cpp::util::MoResourceLoader(file);
    } catch (...) {
        ::operator delete(memory);
        // If the file name lookup or the constructor throws, the raw memory is freed and the
        // exception rethrown, so the catalogue pointer stays null and init can be retried.
        throw;
    }
}

}  // namespace

void tqKELVOLibrary::init(const cpp::system::AppSettings* settings,
                          const cpp::system::AppContext* context) {
    if (settings == nullptr) {
        throw cpp::system::SharedLibraryException(
            cpp::lang::String(u"The object of the application settings is null."));
    }
    if (context == nullptr) {
        throw cpp::system::SharedLibraryException(
            cpp::lang::String(u"The object of the application context is null."));
    }
    // The argument checks run before this test, so null arguments are refused even with the
    // catalogue open.
    if (moduleResourceLoader != nullptr) return;
    try {
        // A deployment whose vendor domain leaves no room for the contract
        // IDs the library stores is refused before it can write one.
        tqRequireVendorDomainFits(tqVendorDomain());
        // The vendor domain is checked first, so a refused domain never opens the catalogue.
        moduleResourceLoader = openCatalogue(settings, context);
        if (moduleResourceLoader == nullptr) {
            throw cpp::lang::OutOfMemoryException(cpp::lang::String::EMPTY, E_OUTOFMEMORY_ID);
        }
    } catch (const cpp::lang::Exception& e) {
        // Any cpp::lang::Exception becomes the host's exception type with the same message and
        // error id.
        throw cpp::system::SharedLibraryException(e.getMessage(), e.getErrorId());
    }
}

void tqKELVOLibrary::release() {
    if (moduleResourceLoader != nullptr) {
        delete moduleResourceLoader;
        // Resetting the pointer lets a later init open the catalogue again, and makes tqLoadString
        // fall back to returning the key.
        moduleResourceLoader = nullptr;
    }
}

const char16_t* tqKELVOLibrary::name() const { return u"kelvo"; }

cpp::lang::String tqLoadString(const cpp::lang::String& key) {
    return moduleResourceLoader != nullptr ? moduleResourceLoader->loadString(key) : key;
}

cpp::lang::Exception tqCatalogueError(const cpp::lang::String& key, const cpp::lang::String& value) {
    // The catalogue text is used as the format, so a "%s" in it takes value. With the catalogue
    // closed, the key itself is the format.
    return cpp::lang::Exception(cpp::lang::String::format(tqLoadString(key), value),
                                cpp::lang::Exception::NO_MAPPED_ERROR_ID);
}

cpp::lang::Exception tqCatalogueError(const cpp::lang::String& key, const cpp::lang::Exception& cause,
                                      const cpp::lang::String& value) {
    return cpp::lang::Exception(cpp::lang::String::format(tqLoadString(key), value), cause,
                                cpp::lang::Exception::NO_MAPPED_ERROR_ID);
}

cpp::lang::String tqLoadHostrimString(const cpp::lang::String& key) {
    // Goes through hostrimLoader rather than moduleResourceLoader, so it does not depend on this
    // library's init.
    return hostrimLoader->loadString(key);
}
