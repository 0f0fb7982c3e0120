/*
 * Searches an exception's cause chain for a lost lock conflict, builds a step's catalogue error
 * with or without its cause, and copies a mapping exception as the plain class.
 */
#include "core/step_errors.h"

#include "core/library.h"

bool tqTellsLockConflict(const cpp::lang::Exception& failure) {
    for (const cpp::lang::Exception* e = &failure; e != nullptr; e = e->getCause()) {
        if (tqorm::tqIsLockConflict(*e)) return true;
    }
    return false;
}

cpp::lang::Exception tqStepError(const cpp::lang::String& key, tqCause cause, const cpp::lang::Exception& failure,
                                 const cpp::lang::String& value) {
    // Even with a dropped cause, a lock conflict stays attached so a retrying runner can still
    // recognise it.
    if (cause == tqCause::kept || tqTellsLockConflict(failure)) return tqCatalogueError(key, failure, value);
    return tqCatalogueError(key, value);
}

cpp::lang::Exception tqPlainError(const tqorm::tqORMException& failure) {
    if (failure.getCause() == nullptr) return cpp::lang::Exception(failure.getMessage(), failure.getErrorId());
    return cpp::lang::Exception(failure.getMessage(), *failure.getCause(), failure.getErrorId());
}
