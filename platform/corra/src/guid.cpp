#include "corra/guid.h"

#include <uuid/uuid.h>

namespace cpp {
namespace lang {

static_assert(sizeof(uuid_t) == 16, "a uuid_t is 16 bytes");

Guid::Guid() : bytes_() { uuid_generate_random(bytes_.data()); }

String Guid::toString() const {
    char text[37];  // 36 characters and the terminator, as uuid_unparse writes them
    uuid_unparse_upper(bytes_.data(), text);
    return String(u"{") + String::fromUtf8(text) + String(u"}");
}

}  // namespace lang
}  // namespace cpp
