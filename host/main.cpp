// kelvo-host: a small console host. It loads libkelvo.so the way the console
// service does, finds the library object the module registered with the
// library manager, initialises it with settings naming the resource
// directory, and releases it again, printing one line per step.
//
// Usage: kelvo-host [LIBRARY_DIR]   (default: ../lib beside this program)

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "corra/exception.h"
#include "corra/io.h"
#include "corra/system.h"

namespace {

using cpp::lang::String;

void say(const std::string& line) { std::printf("%s\n", line.c_str()); std::fflush(stdout); }

String defaultLibraryDir() {
    String exeDir = cpp::io::Path::getCurrentModulePath();
    return cpp::io::Path::combine(exeDir, String(u"../lib"));
}

}  // namespace

int main(int argc, char** argv) {
    const String libDir = argc > 1 ? String::fromUtf8(argv[1]) : defaultLibraryDir();
    const String libFile = cpp::io::Path::combine(libDir, String(u"libkelvo.so"));

    void* module = dlopen(libFile.toUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "kelvo-host: cannot load %s: %s\n", libFile.toUtf8().c_str(), dlerror());
        return 1;
    }
    say("loaded " + libFile.toUtf8());

    cpp::system::LibManager* manager = cpp::system::LibManager::getInstance();
    cpp::system::ISharedLibrary* lib = manager->findLib(String(u"kelvo"));
    if (lib == nullptr) {
        std::fprintf(stderr, "kelvo-host: the module registered no library named kelvo\n");
        dlclose(module);
        return 1;
    }
    say("registered library: " + String(lib->name()).toUtf8());

    int status = 0;
    try {
        cpp::system::AppSettings settings(libDir);
        cpp::system::AppContext context(String(u"kelvo-host"));
        lib->init(&settings, &context);
        say("initialised, catalogue from " + libDir.toUtf8());
        lib->release();
        say("released");
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "kelvo-host: %s\n", e.toString().toUtf8().c_str());
        status = 1;
    }

    // The module's registration object dies with the module: forget it first.
    manager->unregisterLib(lib);
    dlclose(module);
    say("unloaded");
    return status;
}
