// vob: the agent messaging layer. A process registers a service object with
// the agent's service registry; registering connects to the service's host
// and port over TCP and yields the peer service at the other end. Messages go
// out through the peer's transporter and come back, on a reader thread of
// vob, to the service's message observer, whose message table dispatches
// them by message id.
//
// Errors are cpp::lang::Exception or derived classes: cpp::io::IOException
// for everything that concerns the connection, cpp::lang::OutOfMemoryException
// when the pool has no memory, cpp::lang::InvalidOperationException for
// calls made in the wrong order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "corra/io.h"
#include "corra/string.h"
#include "xpcom/com_ptr.h"
#include "xpcom/supports.h"

class tqIMessageObserver;
class tqIPeerService;
class tqITransporter;

// Memory for objects that live in the messaging layer's pool. alloc returns
// null when no memory is left (it never raises); free takes back exactly what
// alloc gave, and ignores null.
class tqIMallocPool : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xbbd905ae, 0x6f39, 0x416d,
                                   {0xb6, 0x14, 0xcd, 0x91, 0xbe, 0x17, 0x21, 0xf7}})

    virtual void* alloc(std::size_t size) = 0;
    virtual void free(void* memory) = 0;
    // The number of blocks given out by alloc and not yet freed.
    virtual std::size_t getBlockCount() = 0;

protected:
    ~tqIMallocPool() = default;
};

// The process-wide pool. It lives as long as the process; the caller gets no
// reference of its own and needs none (AddRef and Release only count).
tqIMallocPool* tqGetGlobalPool();

// An event one thread waits on and another signals. A signal given before
// the wait is kept until the wait takes it; each wait that returns true
// takes one signal.
class tqIWaitEvent : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0x3622bf9a, 0x8bef, 0x4369,
                                   {0xb4, 0x5b, 0xef, 0xe7, 0x74, 0x7f, 0xdb, 0xb2}})

    // True when the event is signalled within `milliseconds` (negative: 0),
    // false otherwise. tqVobSettings can replace the duration (vob/settings.h).
    virtual bool wait(int32_t milliseconds) = 0;
    // Wakes the waiter, or the next one to wait. Never raises.
    virtual void signal() = 0;

protected:
    ~tqIWaitEvent() = default;
};

// A new, unsignalled event with one reference for the caller.
already_AddRefed<tqIWaitEvent> tqCreateWaitEvent();

// What a service tells the registry about itself, and what it keeps.
struct tqServiceInfo {
    // Where the service's peer listens.
    cpp::lang::String host;
    // Catalogue key of the service's display name, for the peer.
    cpp::lang::String nameKey;
    // The identifier the peer knows the service by.
    cpp::lang::String serviceId;
    int32_t port = 0;
    // The longest a connection attempt to the peer may take, in milliseconds
    // (0 or negative: as long as the system allows).
    int32_t connectTimeout = 0;
};

// A service a process offers: it receives the messages its peer sends. The
// registry holds a reference to a registered service until it is
// unregistered.
class tqIService : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xa12fcf04, 0x7f60, 0x4394,
                                   {0x8c, 0x85, 0x97, 0x04, 0xb3, 0xf0, 0x11, 0xa0}})

    virtual cpp::lang::String getName() = 0;
    // The observer that receives the service's messages, with one reference
    // for the caller; may be null.
    virtual already_AddRefed<tqIMessageObserver> getMessageObserver() = 0;
    // The peer service this service talks to, with one reference for the
    // caller; null when none is set.
    virtual already_AddRefed<tqIPeerService> getDaemonSvc() = 0;
    virtual void setDaemonSvc(tqIPeerService* daemonSvc) = 0;
    // Copies the service's values into *info; a null info is ignored.
    virtual void getServiceInfo(tqServiceInfo* info) = 0;
    // Takes the values of *info over; a null info is ignored.
    virtual void setServiceInfo(const tqServiceInfo* info) = 0;
    // Life-cycle control of long-running services. The registry never calls
    // them; services that have no such life cycle raise
    // cpp::lang::NotImplementedException.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;

protected:
    ~tqIService() = default;
};

// A service of an agent: it states how large its messages may be and hears
// when its peer goes away.
class tqIAgentService : public tqIService {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0x9161d2c4, 0x5e1c, 0x4a84,
                                   {0x86, 0x9d, 0x1f, 0x9b, 0xdb, 0x9e, 0x7a, 0x11}})

    // The largest body, in bytes, the service sends in one message: a larger
    // one is refused by the transporter's send.
    virtual int32_t getMaxOutgoingSize() = 0;
    // The largest body, in bytes, the service accepts in one message: the
    // connection is closed on a larger one.
    virtual int32_t getMaxIncomingSize() = 0;
    // The connection to the peer has ended by itself (the peer closed it, or
    // it broke); called on vob's reader thread, never after unregistering.
    virtual void onPeerClosed() = 0;

protected:
    ~tqIAgentService() = default;
};

// Receives the messages of a service, on vob's reader thread of the
// service's connection, one at a time.
class tqIMessageObserver : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xa40e6716, 0x8a28, 0x4eee,
                                   {0xbf, 0xf7, 0x3f, 0x81, 0x39, 0xb5, 0x4e, 0xfb}})

    // One message: its id and its body. The stream lives for this call only;
    // the transporter answers the peer on the same connection.
    virtual void onMessage(uint32_t msgId, cpp::io::DataInputStream* stream,
                           tqITransporter* transporter) = 0;
    // The connection is up; called by registerService before it returns and
    // before any message.
    virtual void onConnected(tqITransporter* transporter) = 0;
    // The connection has ended by itself (see tqIAgentService::onPeerClosed).
    virtual void onDisconnected(tqITransporter* transporter) = 0;
    // A frame could not be read or was malformed; the connection is closed
    // right after, and onDisconnected follows.
    virtual void onError(tqITransporter* transporter, const cpp::lang::Exception& error) = 0;

protected:
    ~tqIMessageObserver() = default;
};

// Sends messages to the peer on one connection. A message is begun, its body
// written to the output stream, then sent as one frame. The transporter
// builds one message at a time: one thread begins, writes and sends it
// before another thread begins the next. Frames never interleave on the
// connection.
class tqITransporter : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xef1717d9, 0x070e, 0x458c,
                                   {0x86, 0x3e, 0x47, 0xd3, 0xc1, 0x58, 0x9b, 0xa7}})

    // Starts a new message with this id; a message begun and not sent is dropped.
    virtual void beginMessage(uint32_t msgId) = 0;
    // Where the body of the current message goes; owned by the transporter,
    // valid until the next beginMessage. Raises InvalidOperationException
    // when no message is begun.
    virtual cpp::io::DataOutputStream* getOutputStream() = 0;
    // Writes the current message as one frame and returns the number of bytes
    // written (header and body). `timeout` is the longest, in milliseconds,
    // the send may wait for room on the connection (0 or negative: no limit);
    // `flags` is reserved and not interpreted. Raises IOException when the
    // connection is closed or broken, the time runs out or the body exceeds
    // the service's getMaxOutgoingSize (then nothing is written);
    // InvalidOperationException when no message is begun. Either way the
    // message is gone afterwards.
    virtual int32_t send(int32_t timeout, int32_t flags) = 0;

protected:
    ~tqITransporter() = default;
};

// The service at the other end of a connection.
class tqIPeerService : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xf9041f07, 0x9c5a, 0x4c69,
                                   {0x86, 0xd0, 0x6f, 0x07, 0x1b, 0x18, 0x94, 0x4f}})

    // The transporter of the connection, with one reference for the caller.
    virtual already_AddRefed<tqITransporter> getTransporter() = 0;
    virtual cpp::lang::String getHost() = 0;
    virtual int32_t getPort() = 0;

protected:
    ~tqIPeerService() = default;
};

// The services of this process and their connections.
class tqIServiceRegistry : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0x0a098085, 0xc7bc, 0x4795,
                                   {0xbc, 0xa0, 0xf7, 0x8d, 0xac, 0xa3, 0x8e, 0xc4}})

    // Connects to the host and port of the service's getServiceInfo (the
    // port replaced by tqVobSettings::getPort when that is set), keeps a
    // reference to the service and starts delivering the peer's messages to
    // its observer. Returns the peer with one reference for the caller.
    // Raises IOException when the host is unknown or the connection fails,
    // InvalidOperationException when the service is already registered or null.
    virtual already_AddRefed<tqIPeerService> registerService(tqIService* service) = 0;
    // Closes the service's connection and drops the registry's reference.
    // When it returns no message is being delivered to the service and none
    // will be. Raises InvalidOperationException for a service that is not
    // registered, or when called from the service's own reader thread.
    virtual void unregisterService(tqIService* service) = 0;
    // The number of services registered now.
    virtual std::size_t getServiceCount() = 0;

protected:
    ~tqIServiceRegistry() = default;
};

// The agent: the process's view of the messaging layer.
class tqIAgentContext : public nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0x91da0c12, 0xa48b, 0x4335,
                                   {0x83, 0x5c, 0xae, 0xe0, 0x19, 0xb8, 0x91, 0xf2}})

    // The process's service registry, with one reference for the caller.
    virtual already_AddRefed<tqIServiceRegistry> getServiceRegistry() = 0;

protected:
    ~tqIAgentContext() = default;
};

// The process's agent context, with one reference for the caller. It lives
// as long as the process.
already_AddRefed<tqIAgentContext> tqGetAgentContext();

// Records the peer service the process currently talks to (the record keeps
// a reference), or clears the record with null.
void tqSetPeerServiceInfo(tqIPeerService* peer);
// The recorded peer service with one reference for the caller, or null.
already_AddRefed<tqIPeerService> tqGetPeerServiceInfo();
