// Lock forms of rows found by another column than their key
// (core/row_locks.h gives the order they are taken in and where requests
// meet): a row found plainly and then locked by its key, rows found plainly
// and then written by key, an owner's rows locked whole, a row looked for
// again with a lock where none was found.
//
// A locking read, update or delete through a condition that no index leads
// with locks every row its scan passes (an owner's rows, or the table's)
// and the gaps between them, and so meets every request that writes one of
// them. The steps here find the rows first, plainly (no lock: the read sees
// the transaction's snapshot), then lock or write them by key, so that only
// those rows are locked; or they lock a whole set of rows on purpose, and
// say so. A failing statement raises the mapping layer's exception, a lost
// lock conflict included.
#pragma once

#include <cstdint>
#include <vector>

#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/sql.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

// The row `find` selects (its select list the key column, of a table
// object of its own) looked for plainly, then read whole into `row` (made
// with the database) by that key, with a lock (tqTryLockWholeRow,
// core/key_locks.h): true; false when `find` finds none (nothing is
// locked), or the row was deleted meanwhile. Two statements; the row found
// then locks alone, and a request that writes it at the same moment is
// waited for (its change is read) or waits.
bool tqTryLockFoundRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn, tqorm::tqSelect find);

// tqTryReadRow (core/queries.h) of `select`, plainly; when that finds no
// row, the same select again with a lock (FOR UPDATE): true when either
// finds a row (the second one's stays locked). The second read, finding
// none, locks the gap where such a row would go until the caller's
// transaction ends, and every insert into that gap waits for it: a select
// of any row of a table locks the whole of an empty one. So two requests
// that both find none and then insert there deadlock on their inserts, and
// the one run again (the transaction's runner) finds the other's row. One
// statement when the first read finds a row, two otherwise. For a choice
// that an empty table's first insert makes and a second must not make again
// (the id of the first real-time job).
bool tqTryReadRowOrLockGap(tqorm::tqDatabase* db, tqorm::tqSelect select);

// The keys `select` reads (its select list the key column, its condition
// the rows of one owner: an account's users, a group's users, a binding's
// jobs), read with a lock (FOR UPDATE) in the select's order: every row it
// matches stays locked until the caller's transaction ends, and so do the
// gaps of the index the server reads them through. A request that writes
// one of them, or adds a row of the owner, waits until the caller's write
// commits (and is not among them); a row of another owner that the server
// would put into the locked gap beside them waits too. For a write that
// deletes or changes an owner's rows as a whole, with the owner's row
// locked first where one is named. One statement.
std::vector<int64_t> tqLockOwnedRows(tqorm::tqDatabase* db, tqorm::tqSelect select);

// A write of the rows of `row`'s table that `where` selects, where no index
// leads with the whole condition (a machine code across accounts, one kind
// of an owner's rows, one path among a device's shares), or of a whole
// table: an UPDATE or DELETE with the condition itself locks every row its
// scan passes (an owner's rows, or the table's) and meets every request that
// writes one of them. Here the keys are read plainly first (no lock), then
// the rows are changed by key, in key order, in slices of at most 100 keys,
// through the primary key alone, by statements that check `where` again:
// only the rows changed are locked (one changed meanwhile so that it no
// longer matches is locked but left as it is). Outside a transaction each
// slice is its own transaction: the write holds at most one slice's locks,
// taken in key order, so a write that locks rows in key order too waits for
// it, or it for that one, but the two never deadlock. A row that comes to
// match after the read is not written, as if the write had run at the read.
// Inside a transaction the read sees the transaction's snapshot, taken at
// its first plain read: where the write must take rows that another request
// committed while this one waited for an owner's lock (after a plain read
// of its own), write through the condition itself under that lock instead.
// Gives the number of rows changed; sends no write for none. A failing
// statement raises the mapping layer's exception.
int64_t tqUpdateFound(tqorm::tqDatabase* db, const tqorm::tqTable& row, std::vector<tqorm::tqField*> columns,
                      tqorm::tqField& keyColumn, const tqorm::tqExpr& where);
// The same for a delete: the rows `where` selects, found plainly, deleted by
// key.
int64_t tqDeleteFound(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn,
                      const tqorm::tqExpr& where);
