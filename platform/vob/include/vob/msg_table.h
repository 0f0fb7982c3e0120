// tqDynMsgTable: dispatch of incoming messages by message id to member
// functions of handler objects.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "corra/io.h"
#include "vob/vob.h"

// Base of the objects whose members handle messages. Handlers live in the
// memory of a message table's pool and belong to the table once registered.
class tqMsgHandler {
public:
    virtual ~tqMsgHandler();
};

// Maps message ids to (handler, member function). Registering and dispatching
// may happen on different threads; a member runs on the thread that calls
// makeCall, outside the table's lock.
class tqDynMsgTable {
public:
    typedef void (tqMsgHandler::*Member)(cpp::io::DataInputStream* stream,
                                         tqITransporter* transporter);

    // Keeps a reference to `pool` (not null) for the life of the table.
    explicit tqDynMsgTable(tqIMallocPool* pool);
    // Destroys every registered handler and gives its memory back to the pool.
    ~tqDynMsgTable();
    tqDynMsgTable(const tqDynMsgTable&) = delete;
    tqDynMsgTable& operator=(const tqDynMsgTable&) = delete;

    // The pool that handler memory comes from and goes back to.
    tqIMallocPool* getPool() const { return pool_; }

    // The table takes `handler` over: it must have been constructed in memory
    // from getPool()->alloc. Registering the same handler twice keeps one.
    // Null is ignored. When it raises (no memory) the caller keeps the handler.
    void registerHandler(tqMsgHandler* handler);

    // A message `msgId` reaching makeCall runs `member` on `handler`; a later
    // registration for the same id replaces the earlier one. The handler
    // should be registered with registerHandler so that it outlives the entry.
    template <typename Handler>
    void registerMsg(uint32_t msgId, Handler* handler,
                     void (Handler::*member)(cpp::io::DataInputStream*, tqITransporter*)) {
        addEntry(msgId, handler, static_cast<Member>(member));
    }

    // Runs the member registered for msgId with stream and transporter and
    // returns true; returns false when none is registered. What the member
    // raises passes on.
    bool makeCall(uint32_t msgId, cpp::io::DataInputStream* stream, tqITransporter* transporter);

private:
    struct Entry {
        tqMsgHandler* handler;
        Member member;
    };

    void addEntry(uint32_t msgId, tqMsgHandler* handler, Member member);

    nsCOMPtr<tqIMallocPool> pool_;
    std::mutex mutex_;
    std::map<uint32_t, Entry> entries_;
    std::vector<tqMsgHandler*> handlers_;
};
