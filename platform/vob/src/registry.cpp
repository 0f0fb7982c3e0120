/*
 * Connects each registered service to its peer and runs one reader thread per connection.
 * registerService reads the service info and lets a nonzero settings port override the service's
 * own. It takes size limits from tqIAgentService when the service offers it, opens the Link,
 * builds the Transporter and PeerService, and calls onConnected; only then does it store the
 * Registration and start readFrames on it. The reader parses 8-byte headers, checks the announced
 * length against the incoming limit and passes each body to the observer, calling connectionEnded
 * when the peer ends or sends a bad frame. unregisterService marks the registration closing, shuts
 * the socket so the reader wakes, and joins the thread.
 */
#include <pratom.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "connection.h"
#include "corra/diagnostics.h"
#include "corra/exception.h"
#include "vob/settings.h"
#include "vob/vob.h"

namespace vob {
namespace detail {
namespace {

using cpp::diagnostics::SystemLog;
using cpp::io::IOException;
using cpp::lang::Exception;
using cpp::lang::InvalidOperationException;
using cpp::lang::String;

// Reads the little-endian 32-bit value at `bytes`.
uint32_t littleEndian(const uint8_t* bytes) {
    // The bytes 04 03 02 01 give 0x01020304.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// One registered service: its connection and the thread that reads it.
struct Registration {
    nsCOMPtr<tqIService> service;
    // The service as tqIAgentService, when it is one.
    nsCOMPtr<tqIAgentService> agent;
    std::shared_ptr<Link> link;
    nsCOMPtr<tqITransporter> transporter;
    int32_t maxIncoming = kDefaultMaxBody;
    // unregisterService sets this before it shuts the socket. The reader checks it after each
    // read, so a deliberate close is never reported as a connection failure.
    std::atomic<bool> closing{false};
    std::thread reader;
};

// Tells the service that its connection has ended by itself, after an
// error or not. Runs on the reader thread; nothing it calls may escape.
void connectionEnded(Registration& reg, const Exception* error) {
    // Shutting the link first makes later sends through the transporter fail instead of reaching a
    // peer that is no longer read.
    reg.link->shutdown();
    try {
        if (error != nullptr) {
            // Only the connection and the reason: a body is never logged.
            SystemLog::getInstance()->log(SystemLog::LOG_WARNING, u"vob: connection to %s:%d closed: %s",
                                          reg.link->host(), reg.link->port(), error->getMessage());
        }
        // Observers are told in a fixed order: onError, then the agent's onPeerClosed, then
        // onDisconnected.
        nsCOMPtr<tqIMessageObserver> observer(reg.service->getMessageObserver());
        if (error != nullptr && observer) observer->onError(reg.transporter, *error);
        if (reg.agent) reg.agent->onPeerClosed();
        if (observer) observer->onDisconnected(reg.transporter);
    } catch (...) {
        // The connection is gone either way; a failing notification changes nothing.
    }
}

// Reads frames until the connection ends or the service is unregistered
// and hands each message to the service's observer.
void readFrames(Registration& reg) {
    for (;;) {
        uint8_t header[kFrameHeaderSize];
        String failure;
        Link::ReadResult result = reg.link->readFully(header, sizeof(header), failure);
        if (reg.closing.load()) return;
        if (result == Link::ReadResult::CLOSED) {
            connectionEnded(reg, nullptr);
            return;
        }
        if (result != Link::ReadResult::COMPLETE) {
            // TRUNCATED here means the peer closed after 1 to 7 header bytes.
            const IOException error(result == Link::ReadResult::TRUNCATED
                                        ? String(u"the peer closed the connection inside a frame header")
                                        : String(u"reading failed: ") + failure);
            connectionEnded(reg, &error);
            return;
        }
        const uint32_t msgId = littleEndian(header);
        // A length with the top bit set turns negative and is rejected below; for example,
        // 0xFFFFFFFF becomes -1.
        const int32_t length = static_cast<int32_t>(littleEndian(header + 4));
        // The length is checked before the body is allocated, so an announced length cannot force
        // a large allocation. A maxIncoming of 0 accepts only empty bodies.
        if (length < 0 || length > reg.maxIncoming) {
            const IOException error(String::format(
                u"malformed frame: message %u announces a body of %d bytes, at most %d are accepted",
                msgId, length, reg.maxIncoming));
            connectionEnded(reg, &error);
            return;
        }
        std::vector<uint8_t> body(static_cast<std::size_t>(length));
        // A zero-length body skips the read but is still dispatched as an empty stream.
        if (length > 0) {
            result = reg.link->readFully(body.data(), body.size(), failure);
            if (reg.closing.load()) return;
            if (result != Link::ReadResult::COMPLETE) {
                const IOException error(
                    result == Link::ReadResult::FAILED
                        ? String(u"reading failed: ") + failure
                        : String::format(u"the peer closed the connection inside the body of message %u",
                                         msgId));
                connectionEnded(reg, &error);
                return;
            }
        }
        try {
            // The observer is fetched again for each message, so a changed observer takes effect
            // at the next frame.
            nsCOMPtr<tqIMessageObserver> observer(reg.service->getMessageObserver());
            if (observer) {
                // The stream takes over the body and lives only for the duration of onMessage.
                cpp::io::ByteArrayInputStream stream(std::move(body));
                observer->onMessage(msgId, &stream, reg.transporter);
            }
        } catch (const std::exception& e) {
            // The observer's failure is its own: report it and read on.
            SystemLog::getInstance()->log(SystemLog::LOG_WARNING,
                                          u"vob: message %u from %s:%d was not handled: %s", msgId,
                                          reg.link->host(), reg.link->port(), e.what());
        } catch (...) {
            SystemLog::getInstance()->log(SystemLog::LOG_WARNING,
                                          u"vob: message %u from %s:%d was not handled.", msgId,
                                          reg.link->host(), reg.link->port());
        }
    }
}

class ServiceRegistry final : public tqIServiceRegistry {
public:
    nsresult QueryInterface(const nsIID& iid, void** result) override {
        const QITableEntry table[] = {
            {&NS_GET_IID(tqIServiceRegistry), NS_InterfaceOffset<tqIServiceRegistry>(this)},
            {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
            {nullptr, 0},
        };
        return NS_TableDrivenQI(this, iid, result, table);
    }
    // The registry lives as long as the process: the count is only kept.
    nsrefcnt AddRef() override { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }
    nsrefcnt Release() override { return static_cast<nsrefcnt>(PR_AtomicDecrement(&refCount_)); }

    already_AddRefed<tqIPeerService> registerService(tqIService* service) override {
        if (service == nullptr) {
            throw InvalidOperationException(String(u"A null service cannot be registered."));
        }
        if (isRegistered(service)) {
            throw InvalidOperationException(String(u"The service is already registered."));
        }
        tqServiceInfo info;
        service->getServiceInfo(&info);
        const int32_t port = tqVobSettings::getPort() != 0 ? tqVobSettings::getPort() : info.port;

        auto reg = std::make_unique<Registration>();
        reg->service = service;
        int32_t maxOutgoing = kDefaultMaxBody;
        void* agent = nullptr;
        // On success QueryInterface added one reference, and already_AddRefed adopts it without
        // adding another.
        if (service->QueryInterface(NS_GET_IID(tqIAgentService), &agent) == NS_OK) {
            reg->agent = already_AddRefed<tqIAgentService>(static_cast<tqIAgentService*>(agent));
            maxOutgoing = reg->agent->getMaxOutgoingSize();
            reg->maxIncoming = reg->agent->getMaxIncomingSize();
            // Negative limits become 0, so with maxIncoming 0 any non-empty body ends the
            // connection.
            if (maxOutgoing < 0) maxOutgoing = 0;
            if (reg->maxIncoming < 0) reg->maxIncoming = 0;
        }
        // If the connection fails, Link throws here before anything is stored, and `reg` frees
        // what was built so far.
        reg->link = std::make_shared<Link>(info.host, port, info.connectTimeout);
        reg->transporter = new Transporter(reg->link, maxOutgoing);
        nsCOMPtr<tqIPeerService> peer(new PeerService(reg->transporter, info.host, port));
        nsCOMPtr<tqIMessageObserver> observer(service->getMessageObserver());
        // No reader runs yet, so onMessage cannot arrive before onConnected.
        if (observer) observer->onConnected(reg->transporter);

        std::lock_guard<std::mutex> lock(mutex_);
        // The check is repeated under the lock, because another call may have registered the
        // service since isRegistered released it.
        if (registrations_.count(service) != 0) {
            throw InvalidOperationException(String(u"The service is already registered."));
        }
        // The reference stays valid after the move: the map holds the unique_ptr, so the
        // Registration itself never moves.
        Registration& started = *reg;
        registrations_.emplace(service, std::move(reg));
        try {
            started.reader = std::thread([&started] { readFrames(started); });
        } catch (const std::exception& e) {
            // No thread was started, so erasing the entry destroys the registration and its link
            // without any join.
            registrations_.erase(service);
            throw IOException(String::format(u"No reader thread for %s:%d: %s", info.host, port, e.what()));
        }
        return peer.forget();
    }

    void unregisterService(tqIService* service) override {
        std::unique_ptr<Registration> reg;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = registrations_.find(service);
            if (found == registrations_.end()) {
                throw InvalidOperationException(String(u"The service is not registered."));
            }
            // The join below cannot succeed when it is made from the reader thread itself.
            if (found->second->reader.get_id() == std::this_thread::get_id()) {
                throw InvalidOperationException(
                    String(u"A service cannot be unregistered from its own reader thread."));
            }
            // The entry leaves the map under the lock, so the lock is not held during the join and
            // other registry calls can go on.
            reg = std::move(found->second);
            registrations_.erase(found);
        }
        reg->closing.store(true);
        // The shutdown makes a reader blocked in recv return, after which it sees `closing` and
        // exits.
        reg->link->shutdown();
        reg->reader.join();
    }

    std::size_t getServiceCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return registrations_.size();
    }

private:
    bool isRegistered(tqIService* service) {
        std::lock_guard<std::mutex> lock(mutex_);
        return registrations_.count(service) != 0;
    }

    PRInt32 refCount_ = 1;
    std::mutex mutex_;
    std::map<tqIService*, std::unique_ptr<Registration>> registrations_;
};

class AgentContext final : public tqIAgentContext {
public:
    nsresult QueryInterface(const nsIID& iid, void** result) override {
        const QITableEntry table[] = {
            {&NS_GET_IID(tqIAgentContext), NS_InterfaceOffset<tqIAgentContext>(this)},
            {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
            {nullptr, 0},
        };
        return NS_TableDrivenQI(this, iid, result, table);
    }
    // The context lives as long as the process: the count is only kept.
    nsrefcnt AddRef() override { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }
    nsrefcnt Release() override { return static_cast<nsrefcnt>(PR_AtomicDecrement(&refCount_)); }

    already_AddRefed<tqIServiceRegistry> getServiceRegistry() override {
        // Never destroyed: registrations left at exit keep their threads,
        // which a destructor could not join in time.
        static ServiceRegistry* const registry = new ServiceRegistry();
        // The reference belongs to the caller; the registry is never deleted.
        registry->AddRef();
        return already_AddRefed<tqIServiceRegistry>(registry);
    }

private:
    PRInt32 refCount_ = 1;
};

AgentContext agentContext;

std::mutex peerMutex;
nsCOMPtr<tqIPeerService>& currentPeer() {
    static nsCOMPtr<tqIPeerService> peer;
    return peer;
}

}  // namespace
}  // namespace detail
}  // namespace vob

already_AddRefed<tqIAgentContext> tqGetAgentContext() {
    // The context is a static object, and the count is raised only so that the returned pointer
    // carries one reference like any other.
    vob::detail::agentContext.AddRef();
    return already_AddRefed<tqIAgentContext>(&vob::detail::agentContext);
}

void tqSetPeerServiceInfo(tqIPeerService* peer) {
    // The new peer gets its reference outside the lock. After the swap, `replaced` holds the
    // previous peer, which is released when the function returns and the lock is no longer held.
    nsCOMPtr<tqIPeerService> replaced(peer);
    {
        std::lock_guard<std::mutex> lock(vob::detail::peerMutex);
        vob::detail::currentPeer().swap(replaced);
    }
}

already_AddRefed<tqIPeerService> tqGetPeerServiceInfo() {
    std::lock_guard<std::mutex> lock(vob::detail::peerMutex);
    // The copy is made under the lock, so a concurrent tqSetPeerServiceInfo cannot release the
    // peer between the read and the AddRef.
    nsCOMPtr<tqIPeerService> peer(vob::detail::currentPeer());
    return peer.forget();
}
