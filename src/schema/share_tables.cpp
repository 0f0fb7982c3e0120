/*
 * Defines both share-grant table classes and registers two secondary indexes on each table.
 */
#include "schema/share_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// Each table's two indexes lead with f_dev_id, then f_share_path or f_share_name.
TQ_DEFINE_TABLE(tqTUserShareList, kTUserShareList, TQ_USER_SHARE_LIST_COLUMNS)
TQ_DEFINE_INDEX(kTUserShareList, f_dev_id, f_share_path)
TQ_DEFINE_INDEX(kTUserShareList, f_dev_id, f_share_name)
TQ_DEFINE_TABLE(tqTGroupShareList, kTGroupShareList, TQ_GROUP_SHARE_LIST_COLUMNS)
TQ_DEFINE_INDEX(kTGroupShareList, f_dev_id, f_share_path)
TQ_DEFINE_INDEX(kTGroupShareList, f_dev_id, f_share_name)

}  // namespace tqorm
