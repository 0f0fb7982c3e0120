#include "core/life_cycle.h"

#include "accounts/usb_key_manager.h"

void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(db, accountId, userId);
}
