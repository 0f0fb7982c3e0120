/*
 * Keeps string settings in a map, a process-wide registry of shared-library pointers, and a table
 * that turns an OS version index into a display name. getInstance hands out one function-local
 * static, so all callers share one list, and each registry method holds the same mutex for its
 * whole body. The registry never deletes the pointers it stores, and getLibs returns a copy so
 * callers can iterate without the lock.
 */
#include "corra/system.h"

#include <algorithm>

namespace cpp {
namespace system {

lang::String AppSettings::getValue(const lang::String& name) const {
    auto it = values_.find(name.str());
    // An unknown name gives an empty String rather than an error; setValue overwrites any earlier
    // value.
    return it == values_.end() ? lang::String() : it->second;
}

void AppSettings::setValue(const lang::String& name, const lang::String& value) {
    values_[name.str()] = value;
}

LibManager* LibManager::getInstance() {
    static LibManager instance;
    return &instance;
}

void LibManager::registerLib(ISharedLibrary* lib) {
    if (lib == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Null and already registered pointers are ignored, so each library appears at most once.
    if (std::find(libs_.begin(), libs_.end(), lib) == libs_.end()) libs_.push_back(lib);
}

void LibManager::unregisterLib(ISharedLibrary* lib) {
    std::lock_guard<std::mutex> lock(mutex_);
    libs_.erase(std::remove(libs_.begin(), libs_.end(), lib), libs_.end());
}

ISharedLibrary* LibManager::findLib(const lang::String& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (ISharedLibrary* lib : libs_) {
        if (lang::String(lib->name()) == name) return lib;
    }
    return nullptr;
}

std::vector<ISharedLibrary*> LibManager::getLibs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return libs_;
}

lang::String Environment::getOSVerName(int osVersion) {
    static const char16_t* const names[] = {
        u"Unknown",           u"Windows 2000",      u"Windows XP",     u"Windows Server 2003",
        u"Windows Vista",     u"Windows Server 2008", u"Windows 7",    u"Windows Server 2008 R2",
        u"Windows 8",         u"Windows Server 2012", u"Linux",        u"Unix",
        u"Mac OS",            u"Windows 10",        u"Windows Server 2016",
    };
    // The table holds 15 names, so only 0 through 14 index it; -1 or 15 fall back to Unknown.
    if (osVersion < 0 || osVersion >= static_cast<int>(sizeof(names) / sizeof(names[0]))) {
        return lang::String(u"Unknown");
    }
    return lang::String(names[osVersion]);
}

}  // namespace system
}  // namespace cpp
