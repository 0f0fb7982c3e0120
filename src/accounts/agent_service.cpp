/*
 * Gives the channel's per-exchange service its fixed identity and port, and gives its message
 * observer a pool-backed reference count and message dispatch. The observer hands each message to
 * its table's makeCall, which runs the handler getTransporter registered there.
 */
#include "accounts/agent_service.h"

tqAgentMessageObserver::tqAgentMessageObserver(tqIMallocPool* pool) : table_(pool), refCount_(0) {}

tqAgentMessageObserver::~tqAgentMessageObserver() = default;

nsresult tqAgentMessageObserver::QueryInterface(const nsIID& iid, void** result) {
    const QITableEntry table[] = {
        {&NS_GET_IID(tqIMessageObserver), NS_InterfaceOffset<tqIMessageObserver>(this)},
        {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
        {nullptr, 0},
    };
    return NS_TableDrivenQI(this, iid, result, table);
}

nsrefcnt tqAgentMessageObserver::AddRef() { return static_cast<nsrefcnt>(++refCount_); }

nsrefcnt tqAgentMessageObserver::Release() {
    const int32_t count = --refCount_;
    if (count != 0) return static_cast<nsrefcnt>(count);
    // Guards the teardown against a second release reaching 0.
    refCount_ = 1;
    // The pool is held in a local reference before destruction, since the destructor tears down
    // table_, which holds the pool; the local keeps it alive until this memory is freed.
    nsCOMPtr<tqIMallocPool> pool(table_.getPool());
    this->~tqAgentMessageObserver();
    pool->free(this);
    return 0;
}

void tqAgentMessageObserver::onMessage(uint32_t msgId, cpp::io::DataInputStream* stream,
                                       tqITransporter* transporter) {
    if (stream == nullptr || transporter == nullptr) return;
    table_.makeCall(msgId, stream, transporter);
}

tqAgentService::tqAgentService(tqIMallocPool* pool)
    : tqAgentServiceT<tqAgentMessageObserver>(pool, cpp::lang::String(u"Short-lived Connection Agent")) {
    nameKey_ = cpp::lang::String(u"IDS_CUSTOMIZE_CONSOLE_SERVER_NAME");
    serviceId_ = cpp::lang::String(u"__backup_console_engine__");
    // getTransporter replaces this port and the base's host with the command's address through
    // setServiceInfo.
    port_ = 9900;
}
