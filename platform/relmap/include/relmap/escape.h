// The one place where outside text is made safe for SQL. Anything a caller
// assembles into a tqRawExpr, a tqIn list, a LIKE pattern or raw SQL text
// goes through these helpers; nothing is spliced in raw.
//
// The connection's character set (utf8mb4) and sql_mode (backslash escapes
// on) are fixed by the layer when it connects, which makes this escaping the
// same as the client library's escaping for the live connection.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"

namespace tqorm {

// The text with \0, \n, \r, \, ', " and Ctrl-Z escaped, without quotes.
cpp::lang::String tqEscapeText(const cpp::lang::String& text);
// 'text', escaped: a complete SQL text literal.
cpp::lang::String tqQuoteText(const cpp::lang::String& text);
// The text with the LIKE wildcards % and _ and the escape character (a backslash)
// escaped, so it matches itself inside a pattern: tqLike(f, tqEscapeLike(p) + u"%")
// matches every value that begins with p. Not yet a literal: tqLike quotes it.
cpp::lang::String tqEscapeLike(const cpp::lang::String& text);
// A caller's whole pattern: "%" and "_" keep their LIKE meaning, a backslash
// is an ordinary character (it is doubled, so LIKE's escape character never
// comes from the caller): "C:\temp" matches only "C:\temp". Not yet a
// literal: tqLike quotes it.
cpp::lang::String tqLikePattern(const cpp::lang::String& text);
// "1,2,3": a list for tqIn on an integer column.
cpp::lang::String tqFormatIdList(const std::vector<int64_t>& ids);
// "'a','b'": a list for tqIn on a text column.
cpp::lang::String tqQuoteTextList(const std::vector<cpp::lang::String>& texts);
// `name` for an identifier made of [A-Za-z0-9_]; anything else raises
// tqORMException.
cpp::lang::String tqQuoteIdentifier(const cpp::lang::String& name);

}  // namespace tqorm
