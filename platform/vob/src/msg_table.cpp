/*
 * Keeps a map from message id to a handler object and the member function to call on it, and
 * dispatches messages through that map under a mutex. Registered handlers are owned by the table:
 * each one is destroyed and its memory returned to the table's pool when the table goes.
 */
#include "vob/msg_table.h"

#include <algorithm>

tqMsgHandler::~tqMsgHandler() = default;

tqDynMsgTable::tqDynMsgTable(tqIMallocPool* pool) : pool_(pool) {}

tqDynMsgTable::~tqDynMsgTable() {
    for (tqMsgHandler* handler : handlers_) {
        handler->~tqMsgHandler();
        pool_->free(handler);
    }
}

void tqDynMsgTable::registerHandler(tqMsgHandler* handler) {
    if (handler == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
        handlers_.push_back(handler);
    }
}

void tqDynMsgTable::addEntry(uint32_t msgId, tqMsgHandler* handler, Member member) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[msgId] = Entry{handler, member};
}

bool tqDynMsgTable::makeCall(uint32_t msgId, cpp::io::DataInputStream* stream,
                             tqITransporter* transporter) {
    Entry entry{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(msgId);
        if (found == entries_.end()) return false;
        entry = found->second;
    }
    (entry.handler->*entry.member)(stream, transporter);
    return true;
}
