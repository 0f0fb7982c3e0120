// Row locks that make a check hold until the write it guards commits.
//
// A check inside a write's transaction (a name still free, a machine's row
// found or not, a row of the account still there) is a plain read under the
// server's repeatable-read isolation: it takes no lock and may read an old
// snapshot, so two requests at once can both pass it and both write. The
// forms here read with FOR UPDATE instead: the row read stays locked until
// the caller's transaction ends, and a read that waited for another
// transaction's lock sees what that one committed.
//
// The lock order every write follows, so that racing requests queue instead
// of deadlocking: the account row, then a user row, then a group or other
// owning row, then the row written, then the rows that name it. A check of
// a name that must be new (or of a machine code not registered yet) first
// locks the row that owns the name (tqLockAccountRow, or the user's row for
// a user's names): a locking read of an absent key locks only a gap, and two
// requests for different names could otherwise both hold that gap and then
// deadlock on their inserts. A delete locks its row (tqLockRow) before it
// moves or clears the rows that name it.
//
// Where many requests add rows of distinct names at once (a user added, a
// machine registering for the first time, an account, a console server),
// an owner's lock would make each wait for the one before it, and where no
// row owns the name a locking read of the absent name locks a gap of its
// index that every such request shares, so that their inserts deadlock.
// There the row is inserted first and the name read again with a lock,
// through the index that leads with the name (tqTryReadNameLocked): that
// read meets only rows of the same name, so other names neither wait nor
// deadlock, and a request for the same name at the same moment is waited
// for or becomes a deadlock victim that is run again and then finds the row
// (a plain check before the insert still answers a name taken earlier
// without writing anything). A row the transaction itself just inserted
// has nothing to look up (a new account's default groups, a new job's
// clients): no look-up is made, since its locking read would lock a gap
// that rows of other owners share.
//
// Each runs one select in the caller's transaction (outside one it locks
// nothing past the statement); a failing one raises the mapping layer's
// exception, a lost lock conflict included (the transaction's runner runs
// the whole again).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/rows.h"
#include "corra/string.h"
#include "relmap/sql.h"

namespace tqorm {
class tqDatabase;
class tqExpr;
class tqField;
class tqTable;
}  // namespace tqorm

// Locks the row of `source` whose key column `keyColumn` holds `key`, found
// through the primary key alone (only that row is locked): true; false when
// no row has that key (nothing is locked but the key's gap). `shared`: a
// share lock (LOCK IN SHARE MODE), for a row that several writes only name
// (they run side by side) while its deletion, which locks it for writing,
// waits for them.
bool tqLockRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn, int64_t key,
               bool shared = false);

// The rows `select` names by key (its condition an IN list of its single
// source's key column, with conditions on the row itself, such as its
// account), read through the primary key alone, hence in key order, and
// locked for writing or, `shared`, for sharing (LOCK IN SHARE MODE) until
// the caller's transaction ends; gives them (tqSelectRows, core/rows.h): a
// key with no row, or whose row fails the other conditions, gives none. Two
// such locks of overlapping rows queue in key order instead of each holding
// a row the other waits for. For the rows a write names (the clients or
// strategies a grant names, the media servers a job names): shared where
// several writes only name them, while a deletion, locking for writing,
// waits for them.
tqRows tqLockRowsByKey(tqorm::tqDatabase* db, tqorm::tqSelect select, bool shared);

// Locks the account `accountId`'s row, the owner of the account's names and
// registrations: true; false when there is no such account.
bool tqLockAccountRow(tqorm::tqDatabase* db, int64_t accountId);

// Locks the user `userId`'s row, the owner of a user's own names (job
// groups, shell jobs): true; false when there is no such user.
bool tqLockUserRow(tqorm::tqDatabase* db, int64_t userId);

// The number of rows of `source` matching `where`, read with FOR UPDATE:
// the rows counted stay locked, and so do the gaps around them in the index
// the server scans (take the owning row's lock first, see above). For a
// check that no row holds a name before a write stores it.
int64_t tqCountLocked(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where);

// tqTryReadRow (core/queries.h) of `select` read with FOR UPDATE: the row
// found stays locked; true, false for no row. For a lookup that decides a
// write (a registration found by machine code, a row checked present by
// another column than its key).
bool tqTryReadRowLocked(tqorm::tqDatabase* db, tqorm::tqSelect select);

// The check after the caller's transaction stored a name in a row of its
// own (inserted, or renamed): tqTryReadRowLocked of `select`, whose
// condition compares the name and leaves the caller's row out, read
// through the index named `index` (tqorm::tqSelect::forceIndex), one that
// leads with the name's columns. The read locks only rows of that name and
// the gap beside them, never a gap of other names: true when another row
// holds the name (or the row found by a select that orders them).
bool tqTryReadNameLocked(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index);

// The same check as a count: the rows of `source` matching `where` (the
// name, and not the caller's row), counted through `index` with a lock; or,
// when `locked` is false, without one (the plain first look of the write,
// before it stores anything: a name taken before is refused at once), which
// locks nothing and so reads through whichever index the server picks.
int64_t tqCountName(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where,
                    const cpp::lang::String& index, bool locked);

// tqCountName of the rows of `source` of the account `accountId` whose
// `nameColumn` is `name` (as the column compares), the row whose key
// `keyColumn` is `exceptKey` left out, through the account column's own
// index: for a name the account's row owns (a group's, a domain's, a
// binding's), checked with that row locked first. Plain before the write,
// `locked` once the write's own row bears the name.
int64_t tqCountAccountName(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqField& accountColumn,
                           const tqorm::tqField& nameColumn, const tqorm::tqField& keyColumn, int64_t accountId,
                           const cpp::lang::String& name, int64_t exceptKey, bool locked);

// Whether a row of `source` in one of the groups `groupIds` (its
// `groupColumn`), but the row `exceptKey` (its key column `keyColumn`), has
// `name` in `nameColumn` (as the column compares), read through
// `groupColumn`'s own index alone: for names kept apart within an owner's
// groups (a user's job names, an account's strategy names), with the
// owner's row locked first and its groups read once, plainly, by the
// caller (a join of the two could read, and lock, every row first). Plain
// before the write; `locked` once the write's own row bears the name: the
// rows read stay locked until the transaction ends, and the gaps locked are
// ones the write inserts nothing more into, so a row of another owner
// beside it in the index waits for it at most. No group: false, nothing is
// read.
bool tqNameInGroups(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqField& groupColumn,
                    const tqorm::tqField& nameColumn, tqorm::tqField& keyColumn, const std::vector<int64_t>& groupIds,
                    const cpp::lang::String& name, int64_t exceptKey, bool locked);

// The row `find` selects (its select list the key column, of a table
// object of its own) looked for plainly, then read whole into `row` (made
// with the database) by that key, with a lock: true; false when `find`
// finds none, or the row was deleted meanwhile. A row found by another
// column than its key then locks alone.
bool tqTryLockFoundRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn, tqorm::tqSelect find);

// A registration by a name that no row owns (a machine code, a setting's
// type), or that the caller's transaction may have read too early to see:
// the one row of the name, found or inserted, in the form that lets
// registrations of other names run side by side. `named(exceptKey)` is the
// select of the rows of the name but the row `exceptKey` (0: none), in key
// order, its select list the key column (of a table object of its own);
// `insert()` inserts a new row of the name and gives its key.
// - A known name, the common case: its first row is found plainly, then
//   read whole into `row` (made with the database) by its key, with a lock
//   (tqTryLockFoundRow); gives 0.
// - A new one: insert(), then the other rows of the name read with a lock
//   through `index`, an index that leads with the name (tqTryReadNameLocked),
//   beside the new row. None: the new row stands; gives its key (`row` is
//   left as it was). A registration of the name at the same moment is
//   waited for, or one of the two is a deadlock victim run again; when the
//   other committed its row first, that row is the one: the new row is
//   deleted and that one read whole into `row`, locked; gives 0.
int64_t tqRegisterRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn,
                      const std::function<tqorm::tqSelect(int64_t exceptKey)>& named, const cpp::lang::String& index,
                      const std::function<int64_t()>& insert);

// Loads into every member of `row` the row of its table that `where` names
// by its key (a condition on the key column, with others the row must also
// meet), found through the primary key alone and locked for writing until
// the caller's transaction ends: true; false when there is none (only "no
// row": a failing select raises the mapping exception). For a row a write
// reads and then changes, or keeps while it writes rows that name it.
bool tqTryLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where);

// The same for a row the step needs: none raises the catalogue error for
// `errorKey` (no cause); a failing select raises it too, dropping the
// mapping exception.
void tqLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where,
                    const cpp::lang::String& errorKey);

// tqLockWholeRow of the row of the account `accountId` whose key column
// `keyColumn` holds `key`, into `row` (made with the database): a write the
// read decides then commits before a deletion of the row, or the deletion
// first and the row is not found (the error for `errorKey`).
void tqReadAccountRowLocked(tqorm::tqTable& row, tqorm::tqField& keyColumn, const tqorm::tqField& accountColumn,
                            int64_t key, int64_t accountId, const cpp::lang::String& errorKey);

// Runs `update`, whose condition names the rows of its first source by key
// (the key column equal to a key, or in a list, with conditions on the row
// itself or on rows of the other sources it joins), finding them, and
// locking them, through the primary key alone: an index that another of
// its conditions could use (an owner's column, a second reference) would
// lock every row of it that the scan passes, and meet every request that
// writes one of them. Gives the number of rows changed; a failing statement
// raises the mapping layer's exception.
int64_t tqUpdateByKey(tqorm::tqDatabase* db, tqorm::tqUpdate update);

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
