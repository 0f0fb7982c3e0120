#include "core/transaction.h"

#include <chrono>
#include <thread>
#include <typeinfo>

#include "core/step_errors.h"
#include "relmap/relmap.h"

namespace {

// Raises the error that ended the last run (the one the caller's catch is
// handling) with the server's error as its cause. A plain catalogue error or
// a mapping exception without a cause is raised as a copy with it; one that
// tells the conflict already, has a cause of its own, or is of another class
// (with members of its own) is raised unchanged.
[[noreturn]] void raiseWithConflict(const cpp::lang::Exception& e, const tqorm::tqORMException& conflict) {
    if (!tqTellsLockConflict(e) && e.getCause() == nullptr) {
        if (typeid(e) == typeid(cpp::lang::Exception)) {
            throw cpp::lang::Exception(e.getMessage(), conflict, e.getErrorId(), e.getErrorProvider());
        }
        if (typeid(e) == typeid(tqorm::tqORMException)) {
            throw tqorm::tqORMException(e.getMessage(), conflict, e.getErrorId(), e.getErrorProvider());
        }
    }
    throw;
}

}  // namespace

cpp::lang::Exception tqCatalogueErrorKeepingConflict(const cpp::lang::String& key, const cpp::lang::Exception& e) {
    return tqStepError(key, tqCause::dropped, e);
}

namespace kelvo {
namespace core {

void runTransaction(tqorm::tqDatabase* db, const std::function<void()>& body) {
    tqorm::tqConflictRetry retry;
    for (;;) {
        std::chrono::microseconds pause{0};
        {
            tqorm::tqTransaction transaction(db);
            try {
                body();
                transaction.commit();
                return;
            } catch (const cpp::lang::Exception& e) {
                const tqorm::tqORMException* conflict = transaction.conflict();
                if (conflict == nullptr) throw;
                if (!transaction.isOutermost() || !retry.next(pause)) raiseWithConflict(e, *conflict);
            }
        }  // the lost run is rolled back here
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace core
}  // namespace kelvo
