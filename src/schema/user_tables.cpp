#include "schema/user_tables.h"

#include "corra/exception.h"
#include "schema/table_names.h"

namespace kelvo {
namespace schema {
namespace {
// Constant-initialised: null until the settings give their function, which
// happens while the library is loaded, before any table is built.
InitialPasswordSource initialPasswordSource = nullptr;
}  // namespace

void setInitialPasswordSource(InitialPasswordSource source) { initialPasswordSource = source; }

cpp::lang::String initialPasswordHash() {
    if (initialPasswordSource == nullptr) {
        throw cpp::lang::Exception(u"The initial password of new users has no source.",
                                   cpp::lang::Exception::NO_MAPPED_ERROR_ID);
    }
    return initialPasswordSource();
}

}  // namespace schema
}  // namespace kelvo

namespace tqorm {

TQ_DEFINE_TABLE(tqTUser, kTUser, TQ_USER_COLUMNS)
// A user is looked up by its account and login name.
TQ_DEFINE_NAMED_INDEX(kIxUserByName, kTUser, f_account_id, f_user)
// The user lists page through an account's users by key; the name beside
// the key leaves the reserved users out on the index's entries alone.
TQ_DEFINE_NAMED_INDEX(kIxUserPage, kTUser, f_account_id, f_user_id, f_user)
TQ_DEFINE_TABLE(tqTLog, kTLog, TQ_LOG_COLUMNS)
// The pages, counts, exports and clears of one owner's logs of a kind. The
// server appends the key to every index, so rows of one owner and kind come
// in f_log_id order and a page reads only its own rows. It also serves in
// place of an index on f_belong_id alone, which nothing else filters by.
TQ_DEFINE_NAMED_INDEX(kIxLogByOwner, kTLog, f_belong_id, f_account_id, f_log_type)
// Those pages, counts and exports filtered by severity, and the audit pages
// filtered by activity: the rows of one value in f_log_id order, without
// reading the owner's other rows of the kind.
TQ_DEFINE_NAMED_INDEX(kIxLogByOwnerSeverity, kTLog, f_belong_id, f_account_id, f_log_type, f_info_type)
TQ_DEFINE_NAMED_INDEX(kIxLogByOwnerActivity, kTLog, f_belong_id, f_account_id, f_log_type, f_log_category)
// The same for the logs of a kind of an account (system, access and RAID
// logs), which must not depend on the owner column for their order.
TQ_DEFINE_NAMED_INDEX(kIxLogByKind, kTLog, f_account_id, f_log_type)
// Those pages and counts filtered by severity: the rows of one severity in
// f_log_id order, without reading the others.
TQ_DEFINE_NAMED_INDEX(kIxLogByKindSeverity, kTLog, f_account_id, f_log_type, f_info_type)
// The clean-up by age: the logs of a kind, oldest first.
TQ_DEFINE_INDEX(kTLog, f_log_type, f_log_time)

}  // namespace tqorm
