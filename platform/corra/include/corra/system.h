// The host's view of a loadable library: the interface a library implements,
// the process-wide registry it registers with when it is loaded, and the
// settings and context the host hands to it.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "corra/exception.h"
#include "corra/string.h"

namespace cpp {
namespace system {

// What the host's application is configured with. The host chooses the
// directory that holds the libraries' resources (message catalogues).
class AppSettings {
public:
    AppSettings() = default;
    explicit AppSettings(const lang::String& resourceDirectory)
        : resourceDirectory_(resourceDirectory) {}
    virtual ~AppSettings() = default;

    const lang::String& getResourceDirectory() const { return resourceDirectory_; }
    void setResourceDirectory(const lang::String& dir) { resourceDirectory_ = dir; }

    // Further named settings; an unknown name gives the empty text.
    lang::String getValue(const lang::String& name) const;
    void setValue(const lang::String& name, const lang::String& value);

private:
    lang::String resourceDirectory_;
    std::map<std::u16string, lang::String> values_;
};

// The running application as the host describes it to a library.
class AppContext {
public:
    AppContext() = default;
    explicit AppContext(const lang::String& applicationName) : applicationName_(applicationName) {}
    virtual ~AppContext() = default;
    const lang::String& getApplicationName() const { return applicationName_; }

private:
    lang::String applicationName_;
};

// A library the host manages. The host calls init once it has loaded the
// library, release before unloading it.
class ISharedLibrary {
public:
    virtual ~ISharedLibrary() = default;
    virtual void init(const AppSettings* settings, const AppContext* context) = 0;
    virtual void release() = 0;
    // Notices the host may send while the library is loaded.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual const char16_t* name() const = 0;
};

// Process-wide registry of loaded libraries. A library registers itself from
// a static object while it is being loaded; the host then looks it up.
class LibManager {
public:
    static LibManager* getInstance();

    // Registering the same object twice keeps one entry; null is ignored.
    void registerLib(ISharedLibrary* lib);
    void unregisterLib(ISharedLibrary* lib);
    // The registered library whose name() equals `name`, or null.
    ISharedLibrary* findLib(const lang::String& name) const;
    std::vector<ISharedLibrary*> getLibs() const;

private:
    LibManager() = default;
    mutable std::mutex mutex_;
    std::vector<ISharedLibrary*> libs_;
};

// The static registration object of a library: a T that hands itself to the
// library manager when the module is loaded. Its destructor leaves the
// registry alone; the host forgets the library when it unloads the module.
template <typename T>
class SharedLibraryAutoReg : public T {
public:
    SharedLibraryAutoReg() { LibManager::getInstance()->registerLib(this); }
    ~SharedLibraryAutoReg() override = default;
};

// Operating-system codes, as stored for clients and media servers.
enum OSVersion {
    OS_UNKNOWN = 0,
    OS_WIN2000 = 1,
    OS_WINXP = 2,
    OS_WIN2003 = 3,
    OS_WINVISTA = 4,
    OS_WIN2008 = 5,
    OS_WIN7 = 6,
    OS_WIN2008R2 = 7,
    OS_WIN8 = 8,
    OS_WIN2012 = 9,
    OS_LINUX = 10,
    OS_UNIX = 11,
    OS_MACOS = 12,
    OS_WIN10 = 13,
    OS_WIN2016 = 14,
};

class Environment {
public:
    // Display name of an operating-system code; an unknown code gives "Unknown".
    static lang::String getOSVerName(int osVersion);
};

}  // namespace system
}  // namespace cpp
