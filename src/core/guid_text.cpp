/*
 * Builds the compact GUID text from a new cpp::lang::Guid by trimming its braces and removing
 * hyphens until find reports none.
 */
#include "core/guid_text.h"

#include "corra/guid.h"

using cpp::lang::String;

String makeGUID() {
    String text = cpp::lang::Guid().toString();
    text = text.trim(u'{').trim(u'}');
    for (std::size_t pos = text.find(u'-'); pos != String::NO_POSITION; pos = text.find(u'-')) {
        text = text.remove(pos);
    }
    return text;
}
