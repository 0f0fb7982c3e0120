#include <pratom.h>

#include <atomic>
#include <cstdlib>

#include "vob/vob.h"

namespace {

// The process-wide pool: plain heap memory with a count of the blocks out.
// Static and never destroyed by its count, so objects freed during the
// process's teardown still find it.
class GlobalPool final : public tqIMallocPool {
public:
    nsresult QueryInterface(const nsIID& iid, void** result) override {
        const QITableEntry table[] = {
            {&NS_GET_IID(tqIMallocPool), NS_InterfaceOffset<tqIMallocPool>(this)},
            {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
            {nullptr, 0},
        };
        return NS_TableDrivenQI(this, iid, result, table);
    }
    nsrefcnt AddRef() override { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }
    nsrefcnt Release() override { return static_cast<nsrefcnt>(PR_AtomicDecrement(&refCount_)); }

    void* alloc(std::size_t size) override {
        void* memory = std::malloc(size == 0 ? 1 : size);
        if (memory != nullptr) blocks_.fetch_add(1);
        return memory;
    }
    void free(void* memory) override {
        if (memory == nullptr) return;
        std::free(memory);
        blocks_.fetch_sub(1);
    }
    std::size_t getBlockCount() override { return blocks_.load(); }

private:
    PRInt32 refCount_ = 1;
    std::atomic<std::size_t> blocks_{0};
};

GlobalPool globalPool;

}  // namespace

tqIMallocPool* tqGetGlobalPool() { return &globalPool; }
