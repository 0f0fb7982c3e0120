// Users: creating, editing, deleting and reading them.
#include <vector>

#include "accounts/life_cycle.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "clients/client_manager.h"
#include "core/column_text.h"
#include "core/guid_text.h"
#include "core/library.h"
#include "core/names.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/settings.h"
#include "core/transaction.h"
#include "core/user_roles.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/schema_generator.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The user `userId` of the account, loaded into `user`; none (or a failing
// read) raises the error for `key`.
void readUser(tqorm::tqTUser& user, int64_t accountId, int64_t userId, const char16_t* key) {
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqGetRow(user, key, tqCause::dropped);
}

// The user `userId` of the account, a failure passed on unchanged.
void getUserRow(tqorm::tqTUser& user, int64_t accountId, int64_t userId) {
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    user.get();
}

// A stored name of a built-in user: only tqInitAdmin writes role names, and
// it writes them as the literals themselves.
bool isBuiltInName(const String& name) { return tqGetUserRoleFlag(name) != DEV_USER_NORMAL; }

// The check that no user of the account but the one written bears the name
// (as the column compares), the rows of `other`. Through the name's index
// (the account's users by name), so that a locking look meets the rows of
// that name alone: the adds of other names go on side by side. A failing
// lookup raises.
tqNameCheck userNameFree(const tqorm::tqTUser& other, int64_t accountId, const String& name) {
    return tqNameCount(other, tqEquals(other.f_account_id, accountId) && other.f_user == name, other.f_user_id,
                       tqorm::kIxUserByName.name())
        .refusing(u"IDS_USER_NAME_IS_EXISTS");
}

// The account's domain `domain` for a user added to it, created on its
// first user; a failing lookup is not "no such domain". The account's row,
// the owner of its domain names, first. The domain is found as a
// registration is (tqRegisterRow): a domain not found may have been
// committed after the snapshot of the caller's transaction was taken,
// before the account was locked, so a new domain is looked for again with a
// lock beside it, and the other's row taken in place of this one's. (A
// locking look before the insert would lock the gap after the account's
// domains, which the domains of other accounts added at the same moment
// share.)
int64_t domainOfNewUser(tqorm::tqDatabase* db, int64_t accountId, const String& domain) {
    tqorm::tqTDomain row(db), found;
    tqRequireFits(domain, row.f_domain, u"IDS_DOMAIN_NAME_TOO_LONG");
    tqLockAccountRow(db, accountId);
    const auto named = [&](int64_t exceptId) {
        return tqSelectOf(found, {&found.f_domain_id},
                          (tqEquals(found.f_account_id, accountId) && found.f_domain == domain) &&
                              tqNotEquals(found.f_domain_id, exceptId),
                          {tqAscending(found.f_domain_id)});
    };
    const int64_t created =
        tqRegisterRow(db, row, row.f_domain_id, named, kelvo::schema::referenceIndex(found.f_account_id), [&] {
            tqorm::tqTDomain added(db);
            added.f_account_id.setValue(accountId);
            added.f_domain.setValue(domain);
            added.insert();
            return added.f_domain_id.getValue().int64Value;
        });
    return created != 0 ? created : row.f_domain_id.getValue().int64Value;
}

}  // namespace

void tqReadUserLocked(tqorm::tqTUser& user, int64_t accountId, int64_t userId, const String& key) {
    tqReadAccountRowLocked(user, user.f_user_id, user.f_account_id, userId, accountId, key);
}

bool tqExistUser(tqorm::tqDatabase* db, int64_t accountId, const String& name) {
    const tqorm::tqTUser other;
    return tqNameTaken(db, userNameFree(other, accountId, name), 0);
}

bool tqIsRoleName(tqorm::tqDatabase* db, const String& name) {
    // The role function's own answer first: under a collation that keeps
    // letter case, "Admin" would differ from "admin" in the database and
    // still be given the role.
    if (isBuiltInName(name)) return true;
    const tqorm::tqTUser user;
    return tqNameEqualsAny(db, user.f_user, name, {u"system", u"admin", u"audit"});
}

int64_t tqGetUserId(tqorm::tqDatabase* db, int64_t accountId, const String& name) {
    tqorm::tqTUser user(db);
    user.f_account_id.setValue(accountId);
    user.f_user.setValue(name);
    tqFindRow(user, u"IDS_GET_USER_ID_ERROR", tqCause::dropped);
    return user.f_user_id.getValue().int64Value;
}

namespace {

// tqAddUser; `newAccount`: the account's row was inserted by the caller's
// transaction, so no other request can see it or add users to it, and the
// user's name is not looked for (the look after the insert would lock the
// gap after the account's users, which the users of other accounts added at
// the same moment share).
int64_t addUser(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& name, const String& memo,
                int64_t space, tqAuhenType authenType, const String& domain, bool newAccount) {
    // The one setting a new user needs, read before anything is sent.
    const String password = tqInitialPasswordHash();
    return tqRunTransaction(db, [&] {
        // The group is checked in the transaction that puts the user into it.
        tqRequireAccountGroup(db, accountId, groupId);
        // No lock on the account's row before the name is checked: it would
        // make every add of the account wait for the one before it.
        const auto insert = [&] {
            tqorm::tqTUser user(db);
            tqRequireFits(name, user.f_user, u"IDS_ADD_USER_ERROR");
            tqRequireFits(memo, user.f_memo, u"IDS_ADD_USER_ERROR");
            user.f_account_id.setValue(accountId);
            user.f_user_group_id.setValue(groupId);
            user.f_user.setValue(name);
            user.f_password.setValue(password);
            user.f_space.setValue(space);
            if (!memo.isEmpty()) user.f_memo.setValue(memo);
            user.f_authen_type.setValue(static_cast<int32_t>(authenType));
            if (domain.isEmpty()) {
                user.f_domain_id.setValue(int64_t{-1});
            } else {
                user.f_domain_id.setValue(domainOfNewUser(db, accountId, domain));
            }
            user.f_create_time.setValue(cpp::global::Date::getCurrentTime());
            user.f_backup_key.setValue(tqMD5String(makeGUID()));
            tqStep(u"IDS_ADD_USER_ERROR", tqCause::dropped, [&] { user.insert(); });
            return user.f_user_id.getValue().int64Value;
        };
        const tqorm::tqTUser other;
        const int64_t userId =
            newAccount ? insert() : tqInsertUniqueName(db, {userNameFree(other, accountId, name)}, insert);
        tqInitNewUser(db, accountId, userId);
        tqAddMailNotify(db, userId);
        for (const String& code : tqGetFuncCodes(tqGetUserRoleFlag(name))) tqInsertUserFuncCode(db, userId, code);
        return userId;
    });
}

}  // namespace

int64_t tqAddUser(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& name, const String& memo,
                  int64_t space, tqAuhenType authenType, const String& domain) {
    return addUser(db, accountId, groupId, name, memo, space, authenType, domain, false);
}

int64_t tqUserDBManager::addUser(int64_t accountId, int64_t groupId, const String& name, const String& memo,
                                 int64_t space, tqAuhenType authenType, const String& domain) {
    // A user's role comes from its name, and its lookups by name compare as
    // the database does: a name equal to a role name there would pass for
    // the built-in user.
    if (tqIsRoleName(_database, name)) throw tqCatalogueError(u"IDS_USER_NAME_IS_EXISTS");
    return tqAddUser(_database, accountId, groupId, name, memo, space, authenType, domain);
}

void tqUserDBManager::editUser(int64_t accountId, int64_t groupId, int64_t userId, const String& name,
                               const String& memo, int64_t space, tqAuhenType authenType, const String& verifyCode) {
    // The user and its group are read in the transaction of the update.
    tqRunTransaction(_database, [&] {
        // The account's row before the name is checked: a rename racing an
        // add or another rename to the same name waits for it.
        tqLockAccountRow(_database, accountId);
        // The user's row next, locked: a deletion of the user at the same
        // moment runs before (the user is not found) or after.
        tqorm::tqTUser user(_database);
        tqReadUserLocked(user, accountId, userId, u"IDS_EDIT_USER_ERROR");
        tqRequireAccountGroup(_database, accountId, groupId);
        const String stored = user.f_user.getValue().text;
        const bool builtIn = isBuiltInName(stored);
        if (name != stored) {
            // The user's own row does not count, so a change of letter case only
            // is accepted; an ordinary user never takes a built-in name.
            const tqorm::tqTUser other;
            if ((!builtIn && tqIsRoleName(_database, name)) ||
                tqNameTakenLocked(_database, userNameFree(other, accountId, name), userId)) {
                throw tqCatalogueError(u"IDS_USER_NAME_IS_EXISTS");
            }
        }
        if (!builtIn) {
            tqRequireFits(name, user.f_user, u"IDS_EDIT_USER_ERROR");
            user.f_user.setValue(name);
        }
        user.f_user_group_id.setValue(groupId);
        user.f_space.setValue(space);
        if (!memo.isEmpty()) user.f_memo.setValue(memo);

        const int32_t stored_type = user.f_authen_type.getValue().intValue;
        const int32_t given = static_cast<int32_t>(authenType);
        const bool keyAdded = stored_type == AUTHEN_TYPE_PASSWORD && (given & AUTHEN_TYPE_USB_KEY) != 0;
        const bool keyDropped = (stored_type & AUTHEN_TYPE_USB_KEY) != 0 && (given & AUTHEN_TYPE_USB_KEY) == 0;
        if (!verifyCode.isEmpty() || keyAdded || keyDropped) {
            // The code set by setVerifyCode, or as the stored code stands.
            if (verifyCode != user.f_login_code.getValue().text) {
                throw tqCatalogueError(u"IDS_VERIFY_CODE_ERROR_EDIT_AUTHEN_TYPE");
            }
        }
        user.f_authen_type.setValue(given);
        tqStep(u"IDS_EDIT_USER_ERROR", tqCause::dropped, [&] { user.update(); });
    });
}

void tqEditUserPwd(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& password,
                   const String& email) {
    tqorm::tqTUser user(db);
    readUser(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
    // A domain user's password belongs to its domain and is never stored.
    if (user.f_domain_id.getValue().int64Value == -1) user.f_password.setValue(tqMD5String(password));
    if (!email.isEmpty()) {
        tqRequireFits(email, user.f_email, u"IDS_UPDATE_USER_ERROR");
        user.f_email.setValue(email);
    }
    tqStep(u"IDS_UPDATE_USER_ERROR", tqCause::dropped, [&] { user.update(); });
}

void tqUserDBManager::editUserPwd(int64_t accountId, int64_t userId, const String& password, const String& email) {
    tqEditUserPwd(_database, accountId, userId, password, email);
}

void tqUserDBManager::editEmail(int64_t accountId, int64_t userId, const String& email) {
    tqorm::tqTUser user(_database);
    readUser(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
    tqRequireFits(email, user.f_email, u"IDS_UPDATE_USER_EMAIL_ERROR");
    user.f_email.setValue(email);
    tqStep(u"IDS_UPDATE_USER_EMAIL_ERROR", tqCause::dropped, [&] { user.update(); });
}

void tqEnableUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, bool enable) {
    tqorm::tqTUser user(db);
    readUser(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
    user.f_enable.setValue(enable ? 1 : 0);
    user.update();
}

void tqUserDBManager::changeUser(int64_t accountId, int64_t userId, bool enable) {
    // The role of the account's user: another account's "admin" is no user
    // here, not a built-in one.
    const DEV_USER_TYPE role = tqGetUserRole(_database, accountId, userId);
    if (role == DEV_USER_SYSTEM || role == DEV_USER_ADMIN) throw tqCatalogueError(u"IDS_ADMIN_CHANGE_ERROR");
    tqEnableUser(_database, accountId, userId, enable);
}

void tqUserDBManager::setVerifyCode(int64_t accountId, int64_t userId, const String& code) {
    tqorm::tqTUser user(_database);
    readUser(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
    tqRequireFits(code, user.f_login_code, u"IDS_VERIFY_CODE_TOO_LONG");
    // Of its own kind, so the code serves the edit it was set for and never
    // a log-in.
    tqSetLoginCode(user, code, LOGIN_CODE_VERIFY);
    user.update();
}

void tqUserDBManager::editAuthType(int64_t accountId, int64_t userId, int64_t authenType) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    user.f_authen_type.setValue(static_cast<int32_t>(authenType));
    user.update();
}

namespace {

// tqInitAdmin; `newAccount` as for addUser.
void initAdmin(tqorm::tqDatabase* db, int64_t accountId, int32_t flags, const String& systemPassword,
               const String& systemEmail, const String& adminPassword, const String& adminEmail,
               const String& auditPassword, const String& auditEmail, bool newAccount) {
    const int64_t groupId = tqGetDefGroupId(db, accountId);
    tqRunTransaction(db, [&] {
        const int64_t system =
            addUser(db, accountId, groupId, u"system", u"system", 0, AUTHEN_TYPE_PASSWORD, String(), newAccount);
        if ((flags & 1) == 0) {
            tqEnableUser(db, accountId, system, false);
        } else if (!systemPassword.isEmpty()) {
            tqEditUserPwd(db, accountId, system, systemPassword, systemEmail);
        }
        const struct {
            const char16_t* name;
            String memo;
            int32_t flag;
            const String& password;
            const String& email;
        } others[] = {{u"admin", u"admin", 2, adminPassword, adminEmail},
                      {u"audit", tqLoadString(u"IDS_AUDIT_DESC"), 4, auditPassword, auditEmail}};
        for (const auto& u : others) {
            const int64_t id =
                addUser(db, accountId, groupId, u.name, u.memo, 0, AUTHEN_TYPE_PASSWORD, String(), newAccount);
            if ((flags & u.flag) == 0) tqEnableUser(db, accountId, id, false);
            if (!u.password.isEmpty()) tqEditUserPwd(db, accountId, id, u.password, u.email);
        }
    });
}

}  // namespace

void tqInitAdmin(tqorm::tqDatabase* db, int64_t accountId, int32_t flags, const String& systemPassword,
                 const String& systemEmail, const String& adminPassword, const String& adminEmail,
                 const String& auditPassword, const String& auditEmail) {
    initAdmin(db, accountId, flags, systemPassword, systemEmail, adminPassword, adminEmail, auditPassword, auditEmail,
              false);
}

void tqInitNewAccountAdmin(tqorm::tqDatabase* db, int64_t accountId, int32_t flags) {
    initAdmin(db, accountId, flags, String(), String(), String(), String(), String(), String(), true);
}

void tqUserDBManager::initAdmin(int64_t accountId, int64_t /*unused*/, int32_t flags) {
    tqInitAdmin(_database, accountId, flags, String(), String(), String(), String(), String(), String());
}

void tqInitAdminForNas(tqorm::tqDatabase* db, int64_t accountId, const String& password, const String& email) {
    const int64_t groupId = tqGetDefGroupId(db, accountId);
    tqRunTransaction(db, [&] {
        const int64_t admin = tqAddUser(db, accountId, groupId, u"admin", u"admin", 0, AUTHEN_TYPE_PASSWORD, String());
        if (!password.isEmpty()) tqEditUserPwd(db, accountId, admin, password, email);
    });
}

int64_t tqUserDBManager::getUserId(int64_t accountId, const String& name) {
    return tqGetUserId(_database, accountId, name);
}

bool tqUserDBManager::existUser(int64_t accountId, String name) {
    // A name that cannot be looked up is reported as not taken.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return tqExistUser(_database, accountId, name); });
}

int32_t tqUserDBManager::getAuthenType(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_authen_type.getValue().intValue;
}

String tqUserDBManager::getUserName(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_user.getValue().text;
}

String tqUserDBManager::getUserEmail(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_email.getValue().text;
}

String tqUserDBManager::getBackupPassword(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_backup_key.getValue().text;
}

String tqUserDBManager::getUserLoginCode(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_login_code.getValue().text;
}

tqUserHomeInfo tqUserDBManager::getUserHomeInfo(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    tqUserHomeInfo info;
    info.loginTime = user.f_login_time.getValue().int64Value;
    info.space = user.f_space.getValue().int64Value;
    info.useSpace = user.f_use_space.getValue().int64Value;
    info.clientCount = tqGetUserClientCount(_database, accountId, userId);
    return info;
}

int32_t tqUserDBManager::getUserType(int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(_database);
    getUserRow(user, accountId, userId);
    return user.f_domain_id.getValue().int64Value == -1 ? 0 : 1;
}

String tqDelUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, bool force) {
    return tqRunTransaction(db, [&] {
        // The user's row first, locked until it is deleted: a write that
        // names the user (a grant, a key, rights, a move) locks it too, so
        // it runs before and its rows are cleared here, or after and finds
        // no user.
        tqorm::tqTUser user(db);
        tqReadUserLocked(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
        const String name = user.f_user.getValue().text;
        if (!force && isBuiltInName(name)) throw tqCatalogueError(u"IDS_ADMIN_DEL_ERROR");
        tqRemoveUser(db, accountId, userId);
        tqDelMailNotify(db, userId);
        const String idList = String::toString(userId);
        tqClearAuthenPowers(db, idList);
        tqClearAuthenClients(db, idList);
        tqClearAuthenTactics(db, idList);
        tqStep(u"IDS_DEL_USER_ERROR", tqCause::dropped, [&] { user.del(); });
        return name;
    });
}

String tqUserDBManager::delUser(int64_t accountId, int64_t userId) { return tqDelUser(_database, accountId, userId, false); }

void tqDelAllUsers(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTUser user;
    const tqorm::tqSelect select =
        tqSelectOf(user, {&user.f_user_id}, tqEquals(user.f_account_id, accountId), {tqAscending(user.f_user_id)});
    tqRunTransaction(db, [&] {
        // Locked: a user added to the account meanwhile is listed (or waits).
        const std::vector<int64_t> userIds =
            tqStep(u"IDS_DEL_ALL_USER_ERROR", tqCause::dropped, [&] { return tqLockOwnedRows(db, select); });
        for (const int64_t userId : userIds) tqDelUser(db, accountId, userId, true);
    });
}

void tqInsertUserFuncCode(tqorm::tqDatabase* db, int64_t userId, const String& code) {
    tqorm::tqTFuncCode row(db);
    row.f_user_id.setValue(userId);
    tqRequireFits(code, row.f_func_code, u"IDS_INSERT_USER_POWER_ERROR");
    row.f_func_code.setValue(code);
    tqStep(u"IDS_INSERT_USER_POWER_ERROR", tqCause::dropped, [&] { row.insert(); });
}

void tqClearAuthenPowers(tqorm::tqDatabase* db, const String& userIdList) {
    // Deleted by key: only these rows are locked, not the gap where a user
    // without rights would have them, which other users' new rights share.
    tqorm::tqTFuncCode row;
    const tqOwnedRows rows = tqReadOwnedRows(db, row.f_func_code_id, row.f_user_id, row.f_func_code, userIdList,
                                             u"IDS_CLEAR_AUTHEN_POWERS_ERROR");
    tqDeleteWhereIn(db, row.f_func_code_id, rows.keys, u"IDS_CLEAR_AUTHEN_POWERS_ERROR");
}
