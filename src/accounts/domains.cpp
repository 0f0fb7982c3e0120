// Domains: the directory domains the account's domain users come from.
#include <map>
#include <vector>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

// Both look-ups pass straight to the shared helpers, so those helpers decide what happens with an
// unknown or duplicate domain name.
int64_t tqUserDBManager::getDomainId(int64_t accountId, const String& domain) {
    return tqGetDomainId(_database, accountId, domain);
}

int64_t tqUserDBManager::createDomain(int64_t accountId, const String& domain) {
    return tqCreateDomain(_database, accountId, domain);
}

namespace {

// The row is keyed on the account and the domain id together, so a domain id that belongs to
// another account does not match.
String domainName(tqorm::tqDatabase* db, int64_t accountId, int64_t domainId) {
    tqorm::tqTDomain row(db);
    row.f_account_id.setValue(accountId);
    row.f_domain_id.setValue(domainId);
    row.get();
    return row.f_domain.getValue().text;
}

}  // namespace

// A failed read is reported under IDS_DOMAIN_NOT_EXISTS. getDomainById, which getDomainUsersEx
// uses, passes the mapping exception on unchanged.
String tqUserDBManager::getDomain(int64_t accountId, int64_t domainId) {
    return tqStep(u"IDS_DOMAIN_NOT_EXISTS", tqCause::dropped,
                  [&] { return domainName(_database, accountId, domainId); });
}

String tqUserDBManager::getDomainById(int64_t accountId, int64_t domainId) {
    return domainName(_database, accountId, domainId);
}

void tqUserDBManager::delDomainUser(int64_t accountId, int64_t userId, const String& domain) {
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    // An unknown user fails here with IDS_ACCOUNT_USER_NOT_EXITS before the domain name is
    // resolved.
    tqGetRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
    // The user must be in the named domain. If the name resolves to a different id, nothing is
    // deleted and IDS_DOMAIN_USER_NOT_EXITS is raised.
    if (user.f_domain_id.getValue().int64Value != tqGetDomainId(_database, accountId, domain)) {
        throw tqCatalogueError(u"IDS_DOMAIN_USER_NOT_EXITS");
    }
    // Removal goes through delUser, so a domain user is deleted the same way as any other user.
    delUser(accountId, userId);
}

void tqGetDomainUserNames(tqorm::tqDatabase* db, int64_t domainId, std::vector<String>& names) {
    // The list is cleared before the read, so a failing select leaves it empty rather than holding
    // stale names.
    names.clear();
    tqorm::tqTUser user;
    // Names that cannot be read are left out.
    const tqRows rows = tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] {
        return tqSelectRows(db, tqSelectOf(user, {&user.f_user}, tqEquals(user.f_domain_id, domainId),
                                           {tqAscending(user.f_user_id)}));
    });
    names = rows.map([&] { return user.f_user.getValue().text; });
}

void tqUserDBManager::getDomainUsers(int64_t accountId, std::vector<tqDomainInfo>& domains) {
    domains.clear();
    tqorm::tqTDomain domain;
    // Domains that cannot be read are left out.
    const tqRows rows = tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] {
        return tqSelectRows(_database, tqSelectOf(domain, {&domain.f_domain_id, &domain.f_domain},
                                                  tqEquals(domain.f_account_id, accountId),
                                                  {tqAscending(domain.f_domain_id)}));
    });
    rows.forEach([&] {
        tqDomainInfo info;
        info.domainId = domain.f_domain_id.getValue().int64Value;
        info.domain = domain.f_domain.getValue().text;
        // Each domain costs one more select for its user names, ordered by user id.
        tqGetDomainUserNames(_database, info.domainId, info.users);
        domains.push_back(info);
    });
}

void tqUserDBManager::getDomainUsersEx(int64_t accountId, std::vector<tqDomainInfo>& domains) {
    domains.clear();
    tqorm::tqTUser user;
    // Users that cannot be read are left out.
    const tqRows rows = tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] {
        // Users whose domain id is -1 are left out of the select.
        return tqSelectRows(_database,
                            tqSelectOf(user, {&user.f_user_group_id, &user.f_domain_id, &user.f_user, &user.f_memo},
                                       tqEquals(user.f_account_id, accountId) && tqNotEquals(user.f_domain_id, -1),
                                       {tqAscending(user.f_user_id)}));
    });
    // The map is keyed by user group, not by domain. The first user read for a group fixes that
    // group's domain and names.
    std::map<int64_t, tqDomainInfo> byGroup;
    rows.forEach([&] {
        // A missing memo reads as empty; so does one that says "NULL".
        String memo = user.f_memo.getValue().text;
        if (memo.equalsIgnoreCase(u"NULL")) memo = String();
        // Each entry has the form name#memo#. For example, user "u1" with the memo "NULL" gives
        // "u1##".
        const String entry = user.f_user.getValue().text + u"#" + memo + u"#";
        const int64_t groupId = user.f_user_group_id.getValue().int64Value;
        // Later users of a group are appended to it, even when their domain id differs from that
        // of the group's first user.
        auto it = byGroup.find(groupId);
        if (it != byGroup.end()) {
            it->second.users.push_back(entry);
            return;
        }
        tqDomainInfo info;
        info.domainId = user.f_domain_id.getValue().int64Value;
        // These names are read once per group. The calls are outside tqIgnoringFailure, so a
        // failure here ends the whole call.
        info.domain = getDomainById(accountId, info.domainId);
        info.group = getGroupById(accountId, groupId);
        info.users.push_back(entry);
        byGroup.emplace(groupId, info);
    });
    // std::map iterates in ascending key order, so the groups come out sorted by user-group id.
    for (const auto& entry : byGroup) domains.push_back(entry.second);
}
