/*
 * Turns text into MD5 hex strings: genMD5String2 hashes the UTF-8 form with lower-case digits, and
 * tqGetMachineCode hashes a machine id, or the host name, with upper-case ones.
 */
#include <openssl/evp.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "corra/exception.h"
#include "hostrim/hostrim.h"

namespace {

std::string md5Hex(const std::string& data, const char* digits) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw cpp::lang::Exception(cpp::lang::String(u"MD5 digest failed"));
    }
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0xA7 gives a then 7.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace

cpp::lang::String genMD5String2(const cpp::lang::String& text) {
    return cpp::lang::String::fromUtf8(md5Hex(text.toUtf8(), "0123456789abcdef"));
}

cpp::lang::String tqGetMachineCode() {
    std::string id;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        // The first line of the first readable file that is not empty is used.
        if (in && std::getline(in, id) && !id.empty()) break;
        id.clear();
    }
    if (id.empty()) {
        char host[256] = {};
        // The buffer starts zeroed and gethostname may fill only 255 bytes, so the last byte stays
        // a terminator.
        gethostname(host, sizeof(host) - 1);
        id = host;
    }
    return cpp::lang::String::fromUtf8(md5Hex(id, "0123456789ABCDEF"));
}
