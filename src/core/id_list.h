// Id lists from the host: decimal ids joined by "," ("3,5,9"), as the
// console sends them for "these clients", "these users" and so on.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"

// The ids of `list`, in order, duplicates kept. Items are trimmed of blanks;
// each must be a decimal integer (an optional "-", then digits) in the int64
// range. An empty or blank list gives no ids. Anything else - an empty item
// ("3,,5", "3,"), a sign alone, a letter, a number out of range - raises the
// library's error for `key` (tqCatalogueError) before the caller has written
// anything, so a bad list never changes a row.
std::vector<int64_t> tqParseIdList(const cpp::lang::String& list, const cpp::lang::String& key);

// The parsed list in the canonical form a tqIn condition on an integer
// column takes ("3,5,9"); empty for an empty list. Raises as tqParseIdList.
cpp::lang::String tqIdListText(const cpp::lang::String& list, const cpp::lang::String& key);
