// Id lists from the host: decimal ids joined by "," ("3,5,9"), as the
// console sends them for "these clients", "these users" and so on.
//
// Every operation that takes such a list reads it by the one rule here. The
// empty text (length 0) is the empty list: nothing to do. Any other text is
// split at every ","; each item, blanks around it removed, must be a decimal
// integer (an optional "-", then ASCII digits) in the int64 range. Refused:
// an empty or blank item ("3,,5", "3,", ",3", ",", " ", "3, ,5"), a blank
// inside an item ("3 5"), "+", letters, any other separator. So " 3 , 5 "
// is the list 3,5 but "3,,5" is no list. The list is read whole before the
// caller writes anything, so a bad list never changes a row, and it reaches
// a statement only rebuilt from the numbers (tqIdListText).
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"

// The ids of `list`, in order, duplicates kept; a list the rule refuses
// raises the library's error for `key` (tqCatalogueError).
std::vector<int64_t> tqParseIdList(const cpp::lang::String& list, const cpp::lang::String& key);

// The same rule for the operations that pass a bad list on as the foundation
// library's number error: a refused list raises cpp::lang::FormatException
// whose message quotes the list.
std::vector<int64_t> tqParseIdList(const cpp::lang::String& list);

// The parsed list in the canonical form a tqIn condition on an integer
// column takes ("3,5,9"); empty for an empty list. Raises as tqParseIdList.
cpp::lang::String tqIdListText(const cpp::lang::String& list, const cpp::lang::String& key);
