// Domains: the directory domains the account's domain users come from.
#include <map>
#include <vector>

#include "accounts/user_manager.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

int64_t tqUserDBManager::getDomainId(int64_t accountId, const String& domain) {
    return tqGetDomainId(_database, accountId, domain);
}

int64_t tqUserDBManager::createDomain(int64_t accountId, const String& domain) {
    return tqCreateDomain(_database, accountId, domain);
}

namespace {

String domainName(tqorm::tqDatabase* db, int64_t accountId, int64_t domainId) {
    tqorm::tqTDomain row(db);
    row.f_account_id.setValue(accountId);
    row.f_domain_id.setValue(domainId);
    row.get();
    return row.f_domain.getValue().text;
}

}  // namespace

String tqUserDBManager::getDomain(int64_t accountId, int64_t domainId) {
    try {
        return domainName(_database, accountId, domainId);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_DOMAIN_NOT_EXISTS");
    }
}

String tqUserDBManager::getDomainById(int64_t accountId, int64_t domainId) {
    return domainName(_database, accountId, domainId);
}

void tqUserDBManager::delDomainUser(int64_t accountId, int64_t userId, const String& domain) {
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqGetRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS");
    if (user.f_domain_id.getValue().int64Value != tqGetDomainId(_database, accountId, domain)) {
        throw tqCatalogueError(u"IDS_DOMAIN_USER_NOT_EXITS");
    }
    delUser(accountId, userId);
}

void tqGetDomainUserNames(tqorm::tqDatabase* db, int64_t domainId, std::vector<String>& names) {
    names.clear();
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(user);
    select.fields.push_back(&user.f_user);
    select.condition = tqorm::tqRawExpr(user.f_domain_id == String::toString(domainId));
    select.orderBy.emplace_back(true, &user.f_user_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    for (const tqorm::tqRecord& row : rows) names.push_back(row.toString(0));
}

void tqUserDBManager::getDomainUsers(int64_t accountId, std::vector<tqDomainInfo>& domains) {
    domains.clear();
    tqorm::tqTDomain domain;
    tqorm::tqSelect select;
    select.addSource(domain);
    select.fields = {&domain.f_domain_id, &domain.f_domain};
    select.condition = tqorm::tqRawExpr(domain.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, &domain.f_domain_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    for (const tqorm::tqRecord& row : rows) {
        tqDomainInfo info;
        info.domainId = row.toInt64(0);
        info.domain = row.toString(1);
        tqGetDomainUserNames(_database, info.domainId, info.users);
        domains.push_back(info);
    }
}

void tqUserDBManager::getDomainUsersEx(int64_t accountId, std::vector<tqDomainInfo>& domains) {
    domains.clear();
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(user);
    select.fields = {&user.f_user_group_id, &user.f_domain_id, &user.f_user, &user.f_memo};
    select.condition = tqorm::tqRawExpr(user.f_account_id == String::toString(accountId) && user.f_domain_id != u"-1");
    select.orderBy.emplace_back(true, &user.f_user_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    std::map<int64_t, tqDomainInfo> byGroup;
    for (const tqorm::tqRecord& row : rows) {
        // A missing memo reads as "NULL"; so does one that says so.
        String memo = row.toString(3);
        if (memo.equalsIgnoreCase(u"NULL")) memo = String();
        const String entry = row.toString(2) + u"#" + memo + u"#";
        const int64_t groupId = row.toInt64(0);
        auto it = byGroup.find(groupId);
        if (it != byGroup.end()) {
            it->second.users.push_back(entry);
            continue;
        }
        tqDomainInfo info;
        info.domainId = row.toInt64(1);
        info.domain = getDomainById(accountId, info.domainId);
        info.group = getGroupById(accountId, groupId);
        info.users.push_back(entry);
        byGroup.emplace(groupId, info);
    }
    for (const auto& entry : byGroup) domains.push_back(entry.second);
}
