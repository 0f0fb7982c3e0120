// Pages of clients in name order: the page's keys first, from the index
// alone, then the rows of those keys.
#include "clients/client_pages.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"

using cpp::lang::String;

const String kClientTreeIndex = u"ix_f_account_id_f_deleted_f_client_name_f_client_id";
const String kClientBindingIndex = u"ix_f_account_id_f_cluster_bind_id_f_deleted_f_client_name";

tqRows tqClientPageByName(tqorm::tqDatabase* db, tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                          const tqorm::tqExpr& where, const String& index, int64_t start, int64_t count) {
    // An OFFSET over whole rows reads every row it skips; over the index's
    // entries (name and key) it reads no row at all.
    tqorm::tqSelect keys =
        tqPageOf(client, {&client.f_client_id}, where, tqAscending(client.f_client_name), client.f_client_id, start,
                 count);
    keys.forceIndex = index;
    const std::vector<int64_t> ids = tqSelectIds(db, keys);
    if (ids.empty()) return tqRows({}, columns);

    tqorm::tqSelect rows = tqSelectOf(client, columns, tqorm::tqIn(client.f_client_id, tqorm::tqFormatIdList(ids)) &&
                                                           where);
    rows.byKey = true;
    std::vector<tqorm::tqRecord> found;
    db->execute(rows, &found);

    const std::size_t keyColumn = static_cast<std::size_t>(
        std::find(columns.begin(), columns.end(), &client.f_client_id) - columns.begin());
    std::unordered_map<int64_t, std::size_t> place;
    for (std::size_t i = 0; i < ids.size(); ++i) place.emplace(ids[i], i);
    std::vector<tqorm::tqRecord> slots(ids.size());
    std::vector<bool> filled(ids.size(), false);
    for (tqorm::tqRecord& record : found) {
        const std::size_t i = place.at(record.toInt64(keyColumn));
        slots[i] = std::move(record);
        filled[i] = true;
    }
    std::vector<tqorm::tqRecord> ordered;
    ordered.reserve(found.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (filled[i]) ordered.push_back(std::move(slots[i]));
    }
    return tqRows(std::move(ordered), std::move(columns));
}
