// The one exception of the mapping layer: every failing statement, row
// operation or rendering raises it.
#pragma once

#include "corra/exception.h"

namespace tqorm {

// Error ids of failures found by the layer itself; a failure reported by the
// database server carries the server's error number instead.
enum tqORMErrorId {
    TQ_ERR_NO_ROW = 3,          // get or find matched no row
    TQ_ERR_USAGE = 4000,        // the layer was used in a way it does not allow
    TQ_ERR_BAD_VALUE = 4001,    // a value does not fit its column (e.g. text for an int)
    TQ_ERR_CONNECTION = 4002,   // bad connection text or unknown database type
};

// Server error numbers of a lost lock conflict: the server chose the
// statement's transaction as the victim of a deadlock (on a node of a
// synchronous cluster also: it lost a certification conflict), or a lock
// wait timed out. What the statement wrote is undone, and running the work
// again from its start may well succeed.
enum tqLockConflictId {
    TQ_ERR_LOCK_WAIT_TIMEOUT = 1205,
    TQ_ERR_DEADLOCK = 1213,
};

CORRA_DECLARE_EXCEPTION(tqORMException, cpp::lang::Exception);

// True when `e` is the layer's exception for a lost lock conflict
// (TQ_ERR_DEADLOCK or TQ_ERR_LOCK_WAIT_TIMEOUT).
inline bool tqIsLockConflict(const cpp::lang::Exception& e) {
    return dynamic_cast<const tqORMException*>(&e) != nullptr &&
           (e.getErrorId() == TQ_ERR_DEADLOCK || e.getErrorId() == TQ_ERR_LOCK_WAIT_TIMEOUT);
}

// True when `e` is the layer's "no row" (get or find matched nothing);
// false for every other failure, which a caller must not take for an absent
// row: only "no row" means absent.
inline bool tqIsNoRow(const cpp::lang::Exception& e) {
    return dynamic_cast<const tqORMException*>(&e) != nullptr && e.getErrorId() == TQ_ERR_NO_ROW;
}

}  // namespace tqorm
