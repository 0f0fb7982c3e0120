// Pages of clients in name order, cut on an index: the client tree, the
// home page and the clients in no cluster binding page through thousands of
// clients of one account.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rows.h"
#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "schema/client_tables.h"

namespace tqorm {
class tqDatabase;
}

// One page of the clients `where` picks (a condition on t_client alone), in
// name order with the key deciding between equal names: `count` rows from
// position `start` (0: every row from `start`), `columns` first to last; the
// key must be among them. The page is cut on the index `index`, which holds
// the condition's columns and then the name (the key follows, as in every
// secondary index): the rows skipped cost index entries only, and whole
// rows are read for the page's keys alone, through the primary key, and put
// back in page order. A row still has to match `where` when it is read: a
// client that left the condition between the two reads is left out. A
// failing select raises the mapping layer's exception. The indexes of the
// client pages: tqorm::kIxClientTree and tqorm::kIxClientBinding
// (schema/client_tables.h).
tqRows tqClientPageByName(tqorm::tqDatabase* db, tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                          const tqorm::tqExpr& where, const cpp::lang::String& index, int64_t start, int64_t count);
