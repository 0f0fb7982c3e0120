// The library object the host manages, and the message catalogue it owns.
#pragma once

#include "corra/exception.h"
#include "corra/resource.h"
#include "corra/string.h"
#include "corra/system.h"

// Registered with the host's library manager when the module is loaded.
// init opens the message catalogue "kelvo" (type "mo") in the resource
// directory the host's settings name; release closes it again.
class tqKELVOLibrary : public cpp::system::ISharedLibrary {
public:
    ~tqKELVOLibrary() override = default;

    // Null settings or context raise cpp::system::SharedLibraryException
    // (settings tested first, even when the catalogue is open). With the
    // catalogue already open nothing happens. Any cpp::lang::Exception while
    // opening it becomes a SharedLibraryException with the same message and
    // error id; the catalogue then stays closed and init may be called again.
    // A vendor domain (KELVO_VENDOR_DOMAIN) too long for the contract IDs
    // the library stores is refused the same way (tqRequireVendorDomainFits),
    // with a message that names the setting and the limit.
    void init(const cpp::system::AppSettings* settings,
              const cpp::system::AppContext* context) override;
    // Closes the catalogue; does nothing when it is closed. Call it after the
    // last operation of the library, since every error path reads it.
    void release() override;
    void start() override {}
    void stop() override {}
    // "kelvo", whether or not init ran.
    const char16_t* name() const override;
};

// The library's message catalogue: set by a successful init, null before it
// and after release. Every error the library raises takes its text from here.
// Internal to the library; not part of its interface to the host.
extern cpp::util::IResourceLoader* moduleResourceLoader;

// The catalogue text of a message key; the key itself while the catalogue
// is closed (before init, after release).
cpp::lang::String tqLoadString(const cpp::lang::String& key);

// The library's standard error: a cpp::lang::Exception whose message is the
// catalogue text of `key` formatted with `value` (for a "%s" in the text),
// error id NO_MAPPED_ERROR_ID, no error provider.
cpp::lang::Exception tqCatalogueError(const cpp::lang::String& key,
                                      const cpp::lang::String& value = cpp::lang::String::EMPTY);
// The same error with `cause` (copied) as its cause: for steps that report
// what made them fail.
cpp::lang::Exception tqCatalogueError(const cpp::lang::String& key, const cpp::lang::Exception& cause,
                                      const cpp::lang::String& value = cpp::lang::String::EMPTY);

// A text of the system wrapper's own catalogue. Only "IDS_NULL_ARGUMENT" and
// "IDS_VOBCMD_TIME_OUT" are read this way; works before init.
cpp::lang::String tqLoadHostrimString(const cpp::lang::String& key);

namespace kelvo {
namespace core {
// How init allocates the catalogue object: null when no memory is left.
// Replaceable so the out-of-memory path can be exercised.
using LoaderAllocator = void* (*)(std::size_t size);
extern LoaderAllocator loaderAllocator;
}  // namespace core
}  // namespace kelvo
