// hostrim: the system wrapper. Resource file names, its own small message
// catalogue, MD5 texts, the machine code, and display texts of times and sizes.
#pragma once

#include <cstdint>

#include "corra/resource.h"
#include "corra/string.h"
#include "corra/system.h"

// hostrim's own catalogue (hostrim.mo with the data of libhostrim.so, see
// cpp::io::Path::dataFile), ready as soon as the library is loaded. A missing catalogue gives each key back unchanged.
// Owned by hostrim; never null.
extern cpp::util::IResourceLoader* hostrimLoader;

// The file of a resource: "<resource dir>/<name>.<type>", the resource
// directory being the one the host put into its settings; when the settings
// name none, the directory of libhostrim.so. When that directory holds the
// libraries' data directory with the file in it (an installation: see
// cpp::io::Path::dataFile), the file there. Null settings or context raise
// cpp::lang::ArgumentException. The file need not exist.
cpp::lang::String getResourceFileName(const cpp::lang::String& name,
                                      const cpp::system::AppSettings* settings,
                                      const cpp::system::AppContext* context,
                                      const cpp::lang::String& type);

// MD5 digest of the UTF-8 form of the text: 32 lower-case hex digits.
cpp::lang::String genMD5String2(const cpp::lang::String& text);

// A stable code of the machine this runs on (from the system's machine id,
// or the host name when there is none): 32 upper-case hex digits.
cpp::lang::String tqGetMachineCode();

// Local time of a tick value as "YYYY-MM-DD HH:MM:SS"; 0 gives the empty text.
cpp::lang::String dateToString(int64_t time);

// A byte count for display: "512 B", "1.5 KB", "20 MB", "3.2 GB", "1 TB".
// One decimal, dropped when it is 0; negative counts keep their sign.
cpp::lang::String bytesToString(const int64_t& bytes);

// Outgoing mail settings of an account.
struct tqSMTPInfoBase {
    cpp::lang::String smtp;
    int32_t port = 25;
    cpp::lang::String sender;
    cpp::lang::String password;
};
