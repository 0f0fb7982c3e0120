// The service objects of the agent command channel: the short-lived service
// each exchange registers with the agent's service registry, and the message
// observer through which the peer's replies reach the channel's handler.
// Both live in memory of a vob pool and hand it back when their last
// reference goes.
#pragma once

#include <pratom.h>

#include <cstdint>
#include <new>

#include "core/library.h"
#include "corra/exception.h"
#include "corra/string.h"
#include "vob/msg_table.h"
#include "vob/vob.h"
#include "xpcom/com_ptr.h"
#include "xpcom/supports.h"

// Base of message observers; every operation is left to the derived class.
class tqMessageObserverBase : public tqIMessageObserver {
protected:
    ~tqMessageObserverBase() = default;
};

// Dispatches each message of its service through a message table built on
// the service's pool. The reference count is a plain integer: the observer is
// referenced by its service and, one message at a time, by vob's reader
// thread of that service.
class tqAgentMessageObserver : public tqMessageObserverBase {
public:
    // `pool` must not be null; the table keeps a reference to it.
    explicit tqAgentMessageObserver(tqIMallocPool* pool);

    // Answers tqIMessageObserver and nsISupports.
    nsresult QueryInterface(const nsIID& iid, void** result) override;
    nsrefcnt AddRef() override;
    // At 0 the observer is destroyed and its memory handed to its table's pool.
    nsrefcnt Release() override;
    // Hands the message to the table's makeCall; does nothing when stream or
    // transporter is null. What the called handler raises passes on.
    void onMessage(uint32_t msgId, cpp::io::DataInputStream* stream,
                   tqITransporter* transporter) override;
    void onConnected(tqITransporter*) override {}
    void onDisconnected(tqITransporter*) override {}
    void onError(tqITransporter*, const cpp::lang::Exception&) override {}
    virtual ~tqAgentMessageObserver();

    tqDynMsgTable* getMsgTable() { return &table_; }

private:
    tqDynMsgTable table_;
    int32_t refCount_;
};

// A service living in pool memory with an observer of type Observer (which
// has a constructor taking the pool and getMsgTable()). Construct it with
// placement new in memory from pool->alloc; its last Release destroys it and
// frees that memory to the pool. The two size queries and the peer
// notification are left to the derived class.
template <typename Observer>
class tqAgentServiceT : public tqIAgentService {
public:
    // Keeps a reference to `pool` and creates the observer in its memory.
    // Raises cpp::lang::OutOfMemoryException when the pool has no memory for
    // the observer (nothing is kept then).
    tqAgentServiceT(tqIMallocPool* pool, const cpp::lang::String& name)
        : refCount_(0), pool_(pool), name_(name), observer_(nullptr), host_(u"localhost"),
          port_(0), connectTimeout_(5000), daemonSvc_(nullptr) {
        pool_->AddRef();
        void* memory = pool_->alloc(sizeof(Observer));
        if (memory == nullptr) {
            pool_->Release();
            throwNoMemory();
        }
        try {
            observer_ = new (memory) Observer(pool_);
        } catch (...) {
            pool_->free(memory);
            pool_->Release();
            throw;
        }
        observer_->AddRef();
    }

    // Answers nsISupports, tqIService and tqIAgentService.
    nsresult QueryInterface(const nsIID& iid, void** result) override {
        if (result == nullptr) return NS_ERROR_NULL_POINTER;
        if (iid.Equals(NS_GET_IID(nsISupports)) || iid.Equals(NS_GET_IID(tqIService)) ||
            iid.Equals(NS_GET_IID(tqIAgentService))) {
            AddRef();
            *result = static_cast<tqIAgentService*>(this);
            return NS_OK;
        }
        *result = nullptr;
        return NS_ERROR_NO_INTERFACE;
    }

    nsrefcnt AddRef() override { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }

    nsrefcnt Release() override {
        const PRInt32 count = PR_AtomicDecrement(&refCount_);
        if (count != 0) return static_cast<nsrefcnt>(count);
        // Guards the teardown against a second release reaching 0.
        refCount_ = 1;
        nsCOMPtr<tqIMallocPool> pool(pool_);
        this->~tqAgentServiceT();
        pool->free(this);
        return 0;
    }

    cpp::lang::String getName() override { return name_; }

    already_AddRefed<tqIMessageObserver> getMessageObserver() override {
        observer_->AddRef();
        return already_AddRefed<tqIMessageObserver>(observer_);
    }

    already_AddRefed<tqIPeerService> getDaemonSvc() override {
        if (daemonSvc_ != nullptr) daemonSvc_->AddRef();
        return already_AddRefed<tqIPeerService>(daemonSvc_);
    }

    // A null daemonSvc raises cpp::lang::ArgumentException naming "daemonSvc".
    void setDaemonSvc(tqIPeerService* daemonSvc) override {
        if (daemonSvc == nullptr) {
            throw cpp::lang::ArgumentException(tqLoadHostrimString(u"IDS_NULL_ARGUMENT"),
                                               cpp::lang::String(u"daemonSvc"));
        }
        daemonSvc->AddRef();
        if (daemonSvc_ != nullptr) daemonSvc_->Release();
        daemonSvc_ = daemonSvc;
    }

    void getServiceInfo(tqServiceInfo* info) override {
        if (info == nullptr) return;
        info->host = host_;
        info->nameKey = nameKey_;
        info->serviceId = serviceId_;
        info->port = port_;
        info->connectTimeout = connectTimeout_;
    }

    void setServiceInfo(const tqServiceInfo* info) override {
        if (info == nullptr) return;
        host_ = info->host;
        nameKey_ = info->nameKey;
        serviceId_ = info->serviceId;
        port_ = info->port;
        connectTimeout_ = info->connectTimeout;
    }

    void start() override { notImplemented(u"start"); }
    void stop() override { notImplemented(u"stop"); }
    void suspend() override { notImplemented(u"suspend"); }
    void resume() override { notImplemented(u"resume"); }

    // Releases the pool, the observer and the peer service.
    virtual ~tqAgentServiceT() {
        pool_->Release();
        observer_->Release();
        if (daemonSvc_ != nullptr) daemonSvc_->Release();
    }

    // The observer's message table.
    tqDynMsgTable* getMsgTable() { return observer_ != nullptr ? observer_->getMsgTable() : nullptr; }

protected:
    [[noreturn]] static void throwNoMemory() {
        throw cpp::lang::OutOfMemoryException(tqLoadString(u"IDS_VOBCMD_NO_MEMORY"),
                                              static_cast<int>(0x8007000EU));
    }

    [[noreturn]] void notImplemented(const char16_t* operation) {
        throw cpp::lang::NotImplementedException(
            cpp::lang::String::format(u"The service %s does not support %s.", name_, operation));
    }

    PRInt32 refCount_;
    tqIMallocPool* pool_;
    cpp::lang::String name_;
    Observer* observer_;
    cpp::lang::String host_;
    cpp::lang::String nameKey_;
    cpp::lang::String serviceId_;
    int32_t port_;
    int32_t connectTimeout_;
    tqIPeerService* daemonSvc_;
};

// The service of one exchange of the agent command channel: it names the
// local service it talks to and accepts messages of up to 1 MiB.
class tqAgentService : public tqAgentServiceT<tqAgentMessageObserver> {
public:
    // See tqAgentServiceT: construct in memory of `pool`.
    explicit tqAgentService(tqIMallocPool* pool);

    int32_t getMaxOutgoingSize() override { return 1048576; }
    int32_t getMaxIncomingSize() override { return 1048576; }
    void onPeerClosed() override {}
};
