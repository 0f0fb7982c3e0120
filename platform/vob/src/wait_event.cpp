/*
 * A reference-counted event: signal sets a flag under the mutex and wakes one waiter, while wait
 * blocks until the flag is set or its timeout passes, then clears the flag, so each signal
 * releases one wait. The timeout is capped by the reply-wait setting when that is not negative.
 * tqCreateWaitEvent hands out the event already holding one reference.
 */
#include <pratom.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vob/settings.h"
#include "vob/vob.h"

namespace {

class WaitEvent final : public tqIWaitEvent {
public:
    nsresult QueryInterface(const nsIID& iid, void** result) override {
        const QITableEntry table[] = {
            {&NS_GET_IID(tqIWaitEvent), NS_InterfaceOffset<tqIWaitEvent>(this)},
            {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
            {nullptr, 0},
        };
        return NS_TableDrivenQI(this, iid, result, table);
    }
    nsrefcnt AddRef() override { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }
    nsrefcnt Release() override {
        const PRInt32 count = PR_AtomicDecrement(&refCount_);
        if (count == 0) delete this;
        return static_cast<nsrefcnt>(count);
    }

    bool wait(int32_t milliseconds) override {
        if (milliseconds < 0) milliseconds = 0;
        const int32_t cap = tqVobSettings::getReplyWaitMs();
        // With a cap of 500, a request for 2000 waits 500; a cap of -1 leaves the 2000.
        if (cap >= 0 && cap < milliseconds) milliseconds = cap;
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate returns at once when a signal came before the wait, and a spurious wakeup
        // does not end the wait.
        if (!condition_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return signalled_; })) {
            return false;
        }
        signalled_ = false;
        return true;
    }

    void signal() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        condition_.notify_one();
    }

private:
    // Private: only Release, when the count reaches 0, destroys the event.
    ~WaitEvent() = default;

    PRInt32 refCount_ = 0;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

}  // namespace

already_AddRefed<tqIWaitEvent> tqCreateWaitEvent() {
    WaitEvent* event = new WaitEvent();
    event->AddRef();
    return already_AddRefed<tqIWaitEvent>(event);
}
