/*
 * Provides hostrim's message catalogue and resource file names. A namespace-scope HostrimCatalogue
 * is built while the library loads and hostrimLoader points at it; when the catalogue cannot be
 * found or read it answers every lookup with the key itself. getResourceFileName uses that
 * catalogue for its error texts.
 */
#include <memory>

#include "corra/exception.h"
#include "corra/io.h"
#include "hostrim/hostrim.h"

namespace {

// The catalogue behind hostrimLoader: hostrim.mo with this library's data,
// or, when that cannot be read, the keys themselves.
class HostrimCatalogue : public cpp::util::IResourceLoader {
public:
    HostrimCatalogue() {
        try {
            cpp::lang::String file = cpp::io::Path::dataFile(
                cpp::io::Path::getCurrentModulePath(), cpp::lang::String(u"hostrim.mo"));
            loader_ = std::make_unique<cpp::util::MoResourceLoader>(file);
        } catch (const cpp::lang::Exception&) {
            // Any lang::Exception from locating or reading hostrim.mo leaves loader_ empty instead
            // of failing the library load.
            loader_.reset();
        }
    }

    cpp::lang::String loadString(const cpp::lang::String& key) const override {
        return loader_ ? loader_->loadString(key) : key;
    }

private:
    std::unique_ptr<cpp::util::MoResourceLoader> loader_;
};

HostrimCatalogue catalogue;

}  // namespace

cpp::util::IResourceLoader* hostrimLoader = &catalogue;

cpp::lang::String getResourceFileName(const cpp::lang::String& name,
                                      const cpp::system::AppSettings* settings,
                                      const cpp::system::AppContext* context,
                                      const cpp::lang::String& type) {
    if (settings == nullptr) {
        throw cpp::lang::ArgumentException(hostrimLoader->loadString(u"IDS_NULL_ARGUMENT"),
                                           u"settings");
    }
    if (context == nullptr) {
        throw cpp::lang::ArgumentException(hostrimLoader->loadString(u"IDS_NULL_ARGUMENT"),
                                           u"context");
    }
    cpp::lang::String dir = settings->getResourceDirectory();
    // An empty resource directory setting falls back to this module's path.
    if (dir.isEmpty()) dir = cpp::io::Path::getCurrentModulePath();
    // For name "strings" and type "mo" the file name is strings.mo; dataFile decides whether it
    // sits in dir itself or in its data directory.
    return cpp::io::Path::dataFile(dir, name + cpp::lang::String(u".") + type);
}
