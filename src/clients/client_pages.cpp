// Pages of clients in name order: the page's keys first, from the index
// alone, then the rows of those keys.
#include "clients/client_pages.h"

#include <utility>

#include "core/paging.h"
#include "core/queries.h"

using cpp::lang::String;

tqRows tqClientPageByName(tqorm::tqDatabase* db, tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                          const tqorm::tqExpr& where, const String& index, int64_t start, int64_t count) {
    return tqPageByKeys(db, client, client.f_client_id, std::move(columns), where, tqAscending(client.f_client_name),
                        index, start, count);
}
