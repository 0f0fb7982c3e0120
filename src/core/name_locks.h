// Lock forms of names that no two rows may share (core/row_locks.h gives
// the order they are taken in and where requests meet): the check that
// refuses a taken name, the registration that keeps the first row of a
// name, and the look for a row of a name under an owner.
//
// A name is checked in two looks around the write that stores it. The
// plain look, first, reads the transaction's snapshot and locks nothing: a
// name taken before the request is refused (or a registered row found)
// before anything is written. The write then stores the name (an insert, or
// a rename of the caller's row), and the locked look reads the other rows
// of the name again with a lock (FOR UPDATE), through an index the check
// names, beside the caller's own row: what it finds stays locked until the
// caller's transaction ends, so the answer holds until the write commits,
// and a request for the name that committed after the snapshot is found.
// No locking look comes before the write: finding no row, it would lock the
// gap where the name would go, a gap that requests for other names share,
// and their inserts would deadlock.
//
// The index the locked look reads through decides whom it meets:
// - One that leads with the name (after a fixed owner's value, such as the
//   account of a user's name): the look locks only rows of that name and
//   the gap beside them. Requests for other names meet none of its locks,
//   and no owner's row need be locked first. Two requests for one name at
//   once: the later waits for the earlier and then finds its row, or each
//   has stored the name before the other's locked look, and the server ends
//   one of them as a deadlock victim; the transaction's runner
//   (tqRunTransaction) runs that one again and it finds the other's row.
// - The owner's own index (an account's groups, a user's job groups, the
//   groups of a user's jobs, a server's media): the look locks every row of
//   the owner and the gap after them. It is safe only under the owner's
//   row lock, which the caller takes first (tqLockAccountRow, tqLockUserRow,
//   tqLockRow): requests of one owner then queue there, and without it two
//   of them storing different names would each lock the other's new row
//   and deadlock. Under it, a request of another owner meets the look only
//   where its new row goes into the locked gap, and then waits for this one
//   at most (the look comes after this one's last insert there).
// Under an owner the caller's transaction inserted, no other request has
// rows, and a plain look sees all there are (tqOwnerRow::inserted).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/step_errors.h"
#include "corra/exception.h"
#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/sql.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

// How a name check's looks read the rows of the name.
enum class tqNameLook {
    // SELECT COUNT(*) of them: every row of the name is read, and with the
    // lock, locked.
    count,
    // The first row the select gives (LIMIT 1; its select list the key
    // column): the look stops at the first row of the name.
    firstRow,
};

// The owner of the rows a look reads, as the caller's transaction holds it.
enum class tqOwnerRow {
    // Locked by the caller's transaction: rows under it that other requests
    // committed after the transaction's snapshot are read with a lock.
    locked,
    // Inserted by the caller's transaction: no other request can have rows
    // under it, and a plain look sees the transaction's own, all there are.
    inserted,
};

// What a name check reads, and what a write answers when the name is
// taken. Made by one of the functions below, which name the index kind;
// refusing / refusingWith / failingAs say what the write answers.
struct tqNameCheck {
    // The rows that hold the name but the row whose key is `exceptKey` (0:
    // none), as a select of a table object that outlives the check.
    std::function<tqorm::tqSelect(int64_t exceptKey)> named;
    // The index the locked look reads through.
    cpp::lang::String index;
    tqNameLook look = tqNameLook::count;
    // No row can hold the name (no group to look in): a look reads nothing
    // and finds none.
    bool none = false;
    // A failing look raises tqStepError(failureKey, failureCause, the
    // failure) (core/step_errors.h); empty, the mapping layer's exception
    // passes on.
    cpp::lang::String failureKey;
    tqCause failureCause = tqCause::dropped;
    // The error a taken name raises in the steps that refuse one.
    std::function<cpp::lang::Exception()> takenError;

    // A taken name raises tqCatalogueError(key).
    tqNameCheck& refusing(const cpp::lang::String& key);
    // A taken name raises cpp::lang::Exception(text): the words some hosts
    // have always received and match on.
    tqNameCheck& refusingWith(const cpp::lang::String& text);
    // A failing look raises tqStepError(key, cause, the failure).
    tqNameCheck& failingAs(const cpp::lang::String& key, tqCause cause);
};

// Each check's rows are those of `source` that `named` selects (the name's
// columns equal to the name, and the owner's where the name is an owner's;
// rendered now), the row whose `keyColumn` is the look's `exceptKey` left
// out: `named` AND keyColumn <> exceptKey. `source`, and `keyColumn`, a
// member of it, outlive the check.

// ------------------------------------------- through the name's own index

// The rows counted: the plain look leaves the index to the server, the
// locked look reads through `index`, one that leads with the name.
tqNameCheck tqNameCount(const tqorm::tqTable& source, const tqorm::tqExpr& named, const tqorm::tqField& keyColumn,
                        const cpp::lang::String& index);
// The first row (its key column read), the locked look through `index`,
// one that leads with the name.
tqNameCheck tqNameRow(const tqorm::tqTable& source, const tqorm::tqExpr& named, tqorm::tqField& keyColumn,
                      const cpp::lang::String& index);
// Counted too, the rows those of a select of the caller's own,
// `select(exceptKey)`, the row `exceptKey` left out by it: a plain look
// through an index the select names, or over rows of another table too.
tqNameCheck tqNameCount(std::function<tqorm::tqSelect(int64_t exceptKey)> select, const cpp::lang::String& index);

// ---------------------------------------------- through the owner's index
//
// Each asks the caller to hold the owner's row lock (tqLockAccountRow,
// tqLockUserRow, tqLockRow) before the first look, in the transaction that
// writes.

// tqNameCount's check, the locked look reading through `ownerIndex`, the
// owner's index.
tqNameCheck tqOwnedNameCount(const tqorm::tqTable& source, const tqorm::tqExpr& named,
                             const tqorm::tqField& keyColumn, const cpp::lang::String& ownerIndex);
// tqNameRow's check, the locked look reading through `ownerIndex`.
tqNameCheck tqOwnedNameRow(const tqorm::tqTable& source, const tqorm::tqExpr& named, tqorm::tqField& keyColumn,
                           const cpp::lang::String& ownerIndex);

// The rows of `source` of the account `accountId` whose `nameColumn` is
// `name` (as the column compares), counted, the locked look through the
// account column's own index: for a name the account's row owns (a
// group's, a domain's, a binding's).
tqNameCheck tqAccountName(const tqorm::tqTable& source, const tqorm::tqField& accountColumn,
                          const tqorm::tqField& nameColumn, const tqorm::tqField& keyColumn, int64_t accountId,
                          const cpp::lang::String& name);

// The first row of `source` in one of the groups `groupIds` (its
// `groupColumn`) whose `nameColumn` is `name` (as the column compares), the
// locked look through `groupColumn`'s own index alone: for names kept apart
// within an owner's groups (a user's job names, an account's strategy
// names), the owner's groups read once, plainly, by the caller under the
// owner's lock (a join of the two could read, and lock, every row first).
// No group: the check is `none`.
tqNameCheck tqNameInGroups(const tqorm::tqTable& source, const tqorm::tqField& groupColumn,
                           const tqorm::tqField& nameColumn, tqorm::tqField& keyColumn,
                           const std::vector<int64_t>& groupIds, const cpp::lang::String& name);

// -------------------------------------------------------------- the looks

// The plain look: whether a row other than `exceptKey` (0: none) holds the
// name, in the transaction's snapshot; locks nothing. One select (none for
// a check that is `none`). For a read-only answer, or the first look of a
// write.
bool tqNameTaken(tqorm::tqDatabase* db, const tqNameCheck& check, int64_t exceptKey);

// The locked look: the same through the check's index, with a lock (FOR
// UPDATE) that holds what it read until the caller's transaction ends. One
// select (none for a check that is `none`). Alone, for a write that holds
// the owner's row and looks before it stores the name (a user's rename
// under its account's lock), or for an answer that must hold until the
// caller's transaction ends; a check through the owner's index asks for the
// owner's row lock first.
bool tqNameTakenLocked(tqorm::tqDatabase* db, const tqNameCheck& check, int64_t exceptKey);

// ------------------------------------------------------------ the writes

// A new row whose names no other row may hold: the plain look of each of
// `checks` in turn (a taken name raises its takenError before anything is
// written), then insert() (it may check and write more first; it gives the
// new row's key), then the locked look of each in turn beside that row (a
// taken name raises its takenError; the caller's transaction rolls the
// insert back). Gives the key. Two selects per check and what insert()
// sends; a check without takenError raises tqorm::tqORMException
// (TQ_ERR_USAGE) where it would refuse. It locks what the locked looks read
// until the caller's transaction ends, and meets the requests the index
// kinds above say; it asks to run in the write's transaction, after the
// owner's row lock for a check through the owner's index.
int64_t tqInsertUniqueName(tqorm::tqDatabase* db, const std::vector<tqNameCheck>& checks,
                           const std::function<int64_t()>& insert);

// The same for a rename of the row `key`: both looks leave that row out
// (a change of letter case alone is no clash), rename() writes between
// them.
void tqRenameUniqueName(tqorm::tqDatabase* db, const std::vector<tqNameCheck>& checks, int64_t key,
                        const std::function<void()>& rename);

// A row of a name that a second request for the name must not add again,
// where the row that stands may be either one (a job's row of a client
// machine, a shell job's data source of a path, a user's default job group
// of a kind): the plain look of `check`; a row of the name gives false and
// nothing is written. Else insert() adds the caller's row and gives its key,
// and, under an owner the caller holds `locked`, the locked look finds a row
// of the name another request committed meanwhile: then remove() deletes the
// caller's row and gives false. True: the caller's row stands. Under an
// owner the caller's transaction `inserted`, the plain look has seen every
// row there is and no locked look is made. A check through the owner's
// index asks for the owner's row lock first. One to two selects, and what
// insert() and remove() send.
bool tqInsertUnlessNamed(tqorm::tqDatabase* db, const tqNameCheck& check, const std::function<int64_t()>& insert,
                         const std::function<void()>& remove, tqOwnerRow owner = tqOwnerRow::locked);

// A registration by a name that no row owns (a machine code, a setting's
// type), or that the caller's transaction may have read too early to see:
// the one row of the name, found or inserted, in the form that lets
// registrations of other names run side by side. `named(exceptKey)` is the
// select of the rows of the name but the row `exceptKey` (0: none), in key
// order, its select list the key column (of a table object of its own);
// `insert()` inserts a new row of the name and gives its key. `index` is
// the index of the locked look: one that leads with the name, or the
// owner's own, the owner's row then locked by the caller first.
// - A known name, the common case: its first row is found plainly, then
//   read whole into `row` (made with the database) by its key, with a lock
//   (tqTryLockFoundRow, core/found_rows.h); gives 0. Two selects.
// - A new one: insert(), then the other rows of the name read with a lock
//   through `index`, beside the new row. None: the new row stands; gives
//   its key (`row` is left as it was). A registration of the name at the
//   same moment is waited for, or one of the two is a deadlock victim run
//   again; when the other committed its row first, that row is the one: it
//   is read whole into `row`, locked, and the new row deleted; gives 0 (had
//   that row been deleted meanwhile, the new one stands). Up to three
//   selects, the insert and the delete; one more select when a row found
//   plainly was deleted before its lock, and the name is then taken as new.
int64_t tqRegisterRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn,
                      const std::function<tqorm::tqSelect(int64_t exceptKey)>& named, const cpp::lang::String& index,
                      const std::function<int64_t()>& insert);

// tqTryReadRow (core/queries.h) of `select`, the row of a name under an
// owner the caller holds, read to decide a write (a body revived or
// added under its real-time job): under an owner `locked`, through `index`
// (one that leads with the name) with a lock, so that only that row, or
// the gap where it would go, is locked; under an owner the caller's
// transaction `inserted`, plainly (a locking read would lock a gap of the
// index that the rows of other new owners share). True: the row is loaded;
// false for none. One select.
bool tqTryReadNamedRow(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index,
                       tqOwnerRow owner);
