// Counts and selections of clients.
#include "clients/client_manager.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

int64_t tqGetClientCount(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.condition = tqorm::tqRawExpr(client.f_account_id == cpp::lang::String::toString(accountId) &&
                                        client.f_deleted == u"0");
    return tqCountRows(db, select, u"IDS_GET_CLIENT_COUNT_ERROR");
}

int64_t tqGetUserClientCount(tqorm::tqDatabase* db, int64_t /*accountId*/, int64_t userId) {
    tqorm::tqTUserClient userClient;
    tqorm::tqSelect select;
    select.addSource(userClient);
    select.condition = tqorm::tqRawExpr(userClient.f_user_id == cpp::lang::String::toString(userId));
    return tqCountRows(db, select, u"IDS_GET_CLIENT_COUNT_ERROR");
}

cpp::lang::String tqGetClientNames(tqorm::tqDatabase* db, const cpp::lang::String& clientIdList) {
    tqorm::tqTClient client;
    return tqJoinNamesOfIds(db, client.f_client_id, client.f_client_name, clientIdList, u"IDS_GET_CLIENT_NAME_ERROR");
}
