/*
 * Reads the host's comma-joined id lists by one strict rule. readIdList splits the list and trims
 * each item, and parseId checks each item's digits and range. The two tqParseIdList overloads
 * differ only in the exception a refused list raises. tqIdListText turns the parsed numbers back
 * into text, so the host's own characters never reach a statement.
 */
#include "core/id_list.h"

#include <limits>

#include "core/library.h"
#include "relmap/escape.h"

namespace {

// The value of a strict decimal item, or false.
bool parseId(const cpp::lang::String& item, int64_t& out) {
    const std::u16string& s = item.str();
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == u'-';
    if (negative) i = 1;
    // Catches an empty item and a lone "-", both of which have no digits.
    if (i == s.size()) return false;
    // Accumulate as a negative number: its range holds INT64_MIN as well.
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < u'0' || c > u'9') return false;
        const int digit = c - u'0';
        // Refuses a digit that would push value below INT64_MIN. For "-9223372036854775808",
        // before the last 8, value equals (MIN+8)/10, so the check passes and value becomes
        // exactly MIN.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // MIN has no positive counterpart, so "9223372036854775808" reaches MIN and is refused
        // here instead of overflowing on negation.
        if (value == std::numeric_limits<int64_t>::min()) return false;
        value = -value;
    }
    out = value;
    return true;
}

// The ids of `list` by the rule of id_list.h, or false.
bool readIdList(const cpp::lang::String& list, std::vector<int64_t>& ids) {
    // A text of length 0 is the empty list; only this case skips the split.
    if (list.isEmpty()) return true;
    for (const cpp::lang::String& item : list.split(u",")) {
        int64_t id = 0;
        // The first bad item stops the read. Ids pushed so far are dropped, because the caller
        // throws away the vector.
        if (!parseId(item.trim(), id)) return false;
        ids.push_back(id);
    }
    return true;
}

}  // namespace

std::vector<int64_t> tqParseIdList(const cpp::lang::String& list, const cpp::lang::String& key) {
    std::vector<int64_t> ids;
    if (!readIdList(list, ids)) throw tqCatalogueError(key);
    return ids;
}

std::vector<int64_t> tqParseIdList(const cpp::lang::String& list) {
    std::vector<int64_t> ids;
    if (!readIdList(list, ids)) {
        throw cpp::lang::FormatException(cpp::lang::String::format(u"\"%s\" is not a list of decimal ids.", list));
    }
    return ids;
}

cpp::lang::String tqIdListText(const cpp::lang::String& list, const cpp::lang::String& key) {
    // Formats the parsed numbers, not the caller's text, so blanks around items disappear: " 3 , 5
    // " becomes the canonical list text.
    return tqorm::tqFormatIdList(tqParseIdList(list, key));
}
