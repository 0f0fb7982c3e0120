// Texts against the length of their column. The server runs in strict mode,
// so a text longer than its column is refused, never cut: the library's own
// texts are cut to fit before they are written, the host's are checked.
#pragma once

#include <initializer_list>
#include <utility>

#include "corra/string.h"
#include "relmap/field.h"

// How many characters (Unicode code points, as the server counts them in a
// VARCHAR column) the text holds. A surrogate pair is one character.
std::size_t tqCharCount(const cpp::lang::String& text);

// Whether the text fits the member's column: at most its length in
// characters for a VARCHAR column; at most 4 GiB - 1 bytes of UTF-8 for an
// unbounded (LONGTEXT) column, so any text a statement can carry. The
// member must be bound to a text column (anything else raises
// tqorm::tqORMException).
bool tqFitsColumn(const cpp::lang::String& text, const tqorm::tqField& column);

// A text the library derives itself (a deleted job's new name, a mirror of a
// name, a catalogue text stored in a column), cut to what fits the member's
// column; whole characters only, never half of a surrogate pair. A text that
// fits is returned unchanged.
cpp::lang::String tqFitColumn(const cpp::lang::String& text, const tqorm::tqField& column);

// A text from the host: raises the library's error for `key`
// (tqCatalogueError) when it does not fit the member's column, before
// anything is written; otherwise does nothing.
void tqRequireFits(const cpp::lang::String& text, const tqorm::tqField& column, const cpp::lang::String& key);

// A text of the host and the member of its column.
using tqColumnText = std::pair<const cpp::lang::String&, const tqorm::tqField&>;

// The same for several texts of one write, in order: the first that does
// not fit raises.
void tqRequireFits(std::initializer_list<tqColumnText> texts, const cpp::lang::String& key);
