// Lock forms of names that no two rows may share.
#include "core/name_locks.h"

#include <utility>

#include "core/found_rows.h"
#include "core/key_locks.h"
#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/schema_generator.h"

tqNameCheck& tqNameCheck::refusing(const cpp::lang::String& key) {
    // The lambda keeps a copy of key. The error is built only when a name is found taken. Returns
    // *this so calls can be chained.
    takenError = [key] { return tqCatalogueError(key); };
    return *this;
}

tqNameCheck& tqNameCheck::refusingWith(const cpp::lang::String& text) {
    // The text becomes the message as it is, with no catalogue lookup.
    takenError = [text] { return cpp::lang::Exception(text); };
    return *this;
}

tqNameCheck& tqNameCheck::failingAs(const cpp::lang::String& key, tqCause cause) {
    // Without a failure key, look lets a failing query raise the mapping exception unchanged.
    failureKey = key;
    failureCause = cause;
    return *this;
}

namespace {

tqNameCheck checkOf(std::function<tqorm::tqSelect(int64_t)> named, const cpp::lang::String& index, tqNameLook look) {
    tqNameCheck check;
    check.named = std::move(named);
    check.index = index;
    check.look = look;
    return check;
}

// `named` AND keyColumn <> exceptKey.
tqorm::tqRawExpr butRow(const tqorm::tqRawExpr& named, const tqorm::tqField& keyColumn, int64_t exceptKey) {
    // Leaves out the row exceptKey names. With exceptKey 0, a new row, no row is left out.
    return tqorm::tqRawExpr(named && tqNotEquals(keyColumn, exceptKey));
}

tqNameCheck countOf(const tqorm::tqTable& source, const tqorm::tqExpr& named, const tqorm::tqField& keyColumn,
                    const cpp::lang::String& index) {
    // The lambda captures source and keyColumn by reference, so both must outlive the check. The
    // condition is copied. The select reads no fields and is only counted.
    return checkOf(
        [&source, &keyColumn, ofName = tqorm::tqRawExpr(named)](int64_t exceptKey) {
            return tqSelectOf(source, {}, butRow(ofName, keyColumn, exceptKey));
        },
        index, tqNameLook::count);
}

tqNameCheck firstRowOf(const tqorm::tqTable& source, const tqorm::tqExpr& named, tqorm::tqField& keyColumn,
                       const cpp::lang::String& index) {
    // The select reads only the key column, so after a hit keyRead finds that key in fields.at(0).
    return checkOf(
        [&source, &keyColumn, ofName = tqorm::tqRawExpr(named)](int64_t exceptKey) {
            return tqSelectOf(source, {&keyColumn}, butRow(ofName, keyColumn, exceptKey));
        },
        index, tqNameLook::firstRow);
}

// Runs one look of `check`: `select` (built by check.named, locked or not)
// counted or its first row read, a failure mapped as the check says.
bool look(tqorm::tqDatabase* db, const tqNameCheck& check, tqorm::tqSelect select) {
    const auto read = [&] {
        // Count looks test for any match. Row looks read at most one row.
        if (check.look == tqNameLook::count) return tqCount(db, select) > 0;
        select.limit = 1;
        return tqTryReadRow(db, select);
    };
    if (check.failureKey.isEmpty()) return read();
    // tqStep raises the error for failureKey with failureCause when the query fails.
    return tqStep(check.failureKey, check.failureCause, read);
}

// Raises what a taken name answers.
[[noreturn]] void refuse(const tqNameCheck& check) {
    // A check built without refusing or refusingWith raises a usage error here instead of calling
    // an empty function.
    if (!check.takenError) {
        throw tqorm::tqORMException(cpp::lang::String(u"a name check without the answer for a taken name"),
                                    tqorm::TQ_ERR_USAGE);
    }
    throw check.takenError();
}

}  // namespace

tqNameCheck tqNameCount(const tqorm::tqTable& source, const tqorm::tqExpr& named, const tqorm::tqField& keyColumn,
                        const cpp::lang::String& index) {
    return countOf(source, named, keyColumn, index);
}

tqNameCheck tqNameRow(const tqorm::tqTable& source, const tqorm::tqExpr& named, tqorm::tqField& keyColumn,
                      const cpp::lang::String& index) {
    return firstRowOf(source, named, keyColumn, index);
}

tqNameCheck tqNameCount(std::function<tqorm::tqSelect(int64_t exceptKey)> select, const cpp::lang::String& index) {
    return checkOf(std::move(select), index, tqNameLook::count);
}

tqNameCheck tqOwnedNameCount(const tqorm::tqTable& source, const tqorm::tqExpr& named,
                             const tqorm::tqField& keyColumn, const cpp::lang::String& ownerIndex) {
    return countOf(source, named, keyColumn, ownerIndex);
}

tqNameCheck tqOwnedNameRow(const tqorm::tqTable& source, const tqorm::tqExpr& named, tqorm::tqField& keyColumn,
                           const cpp::lang::String& ownerIndex) {
    return firstRowOf(source, named, keyColumn, ownerIndex);
}

tqNameCheck tqAccountName(const tqorm::tqTable& source, const tqorm::tqField& accountColumn,
                          const tqorm::tqField& nameColumn, const tqorm::tqField& keyColumn, int64_t accountId,
                          const cpp::lang::String& name) {
    // A name counts as taken only within accountId, compared with ==, and is looked up through the
    // account column's reference index.
    return tqOwnedNameCount(source, tqEquals(accountColumn, accountId) && nameColumn == name, keyColumn,
                            kelvo::schema::referenceIndex(accountColumn));
}

tqNameCheck tqNameInGroups(const tqorm::tqTable& source, const tqorm::tqField& groupColumn,
                           const tqorm::tqField& nameColumn, tqorm::tqField& keyColumn,
                           const std::vector<int64_t>& groupIds, const cpp::lang::String& name) {
    const cpp::lang::String index = kelvo::schema::referenceIndex(groupColumn);
    // An empty group list names no rows. The check is marked none, so tqNameTaken and
    // tqNameTakenLocked return false without running a query.
    if (groupIds.empty()) {
        tqNameCheck check = tqOwnedNameRow(source, tqorm::tqRawExpr(), keyColumn, index);
        check.none = true;
        return check;
    }
    return tqOwnedNameRow(source, tqorm::tqIn(groupColumn, tqorm::tqFormatIdList(groupIds)) && nameColumn == name,
                          keyColumn, index);
}

bool tqNameTaken(tqorm::tqDatabase* db, const tqNameCheck& check, int64_t exceptKey) {
    if (check.none) return false;
    // Runs without a lock, as a cheap early refusal.
    return look(db, check, check.named(exceptKey));
}

bool tqNameTakenLocked(tqorm::tqDatabase* db, const tqNameCheck& check, int64_t exceptKey) {
    if (check.none) return false;
    tqorm::tqSelect select = check.named(exceptKey);
    // Forcing the named index together with forUpdate locks the index range of that name. Another
    // request checking the same name then waits on it instead of missing the row this one writes.
    select.forceIndex = check.index;
    select.forUpdate = true;
    return look(db, check, std::move(select));
}

namespace {

// The plain looks, the write (store() gives the row's key), the locked
// looks; `ownKey` is left out of the plain looks (0: a new row).
int64_t storeUniqueName(tqorm::tqDatabase* db, const std::vector<tqNameCheck>& checks, int64_t ownKey,
                        const std::function<int64_t()>& store) {
    for (const tqNameCheck& check : checks) {
        // First pass, without locks: a taken name is refused before anything is written.
        if (tqNameTaken(db, check, ownKey)) refuse(check);
    }
    // store must give the key of the written row. The locked looks then leave that row out, so
    // they find only a rival row with the same name.
    const int64_t key = store();
    for (const tqNameCheck& check : checks) {
        // refuse throws without undoing store(). The write is removed only if the caller's
        // transaction rolls back.
        if (tqNameTakenLocked(db, check, key)) refuse(check);
    }
    return key;
}

}  // namespace

int64_t tqInsertUniqueName(tqorm::tqDatabase* db, const std::vector<tqNameCheck>& checks,
                           const std::function<int64_t()>& insert) {
    // Key 0 leaves no row out of the first pass, since the row does not exist yet.
    return storeUniqueName(db, checks, 0, insert);
}

void tqRenameUniqueName(tqorm::tqDatabase* db, const std::vector<tqNameCheck>& checks, int64_t key,
                        const std::function<void()>& rename) {
    storeUniqueName(db, checks, key, [&] {
        rename();
        // A rename keeps the row's key, so that key is left out of both passes.
        return key;
    });
}

bool tqInsertUnlessNamed(tqorm::tqDatabase* db, const tqNameCheck& check, const std::function<int64_t()>& insert,
                         const std::function<void()>& remove, tqOwnerRow owner) {
    // Unlike the unique-name writers, this one answers a taken name with false instead of raising.
    if (tqNameTaken(db, check, 0)) return false;
    const int64_t key = insert();
    // When the owner row was just inserted, the locked look is skipped and the insert is kept.
    if (owner == tqOwnerRow::inserted || !tqNameTakenLocked(db, check, key)) return true;
    // A rival with the same name showed up under the lock, so this request's own row is removed
    // and the rival's is kept.
    remove();
    return false;
}

namespace {

// The key the first field of a select read.
int64_t keyRead(const tqorm::tqSelect& select) { return select.fields.at(0)->getValue().int64Value; }

// tqTryReadRow of `select` through `index`, with a lock.
bool tryReadNameLocked(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index) {
    select.forceIndex = index;
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

}  // namespace

int64_t tqRegisterRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn,
                      const std::function<tqorm::tqSelect(int64_t exceptKey)>& named, const cpp::lang::String& index,
                      const std::function<int64_t()>& insert) {
    // An existing row for the name is locked and nothing is inserted. 0 means no row was created.
    if (tqTryLockFoundRow(db, row, keyColumn, named(0))) return 0;
    const int64_t created = insert();
    tqorm::tqSelect others = named(created);
    others.limit = 1;
    // No other row carries the name, so the new row stands.
    if (!tryReadNameLocked(db, others, index)) return created;
    // The rival row could not be locked whole, for example because it is gone, so the new row is
    // kept.
    if (!tqTryLockWholeRow(db, row, tqEquals(keyColumn, keyRead(others)))) return created;
    // The rival row is now locked, so the new row is deleted and 0 reports that nothing was
    // created.
    tqDeleteWhere(db, row, tqEquals(keyColumn, created));
    return 0;
}

bool tqTryReadNamedRow(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index,
                       tqOwnerRow owner) {
    // Reads without forcing the index or taking a lock.
    if (owner == tqOwnerRow::inserted) return tqTryReadRow(db, select);
    return tryReadNameLocked(db, std::move(select), index);
}
