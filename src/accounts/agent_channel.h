// The agent command channel: sends one command to the agent service on the
// local machine and blocks the calling thread until its reply has been
// handled or the reply wait (30000 ms) has passed.
//
// One exchange runs at a time in the process: executeCommand serialises its
// callers, so a second caller waits until the first exchange has ended.
#pragma once

#include <cstdint>

#include "corra/exception.h"
#include "corra/io.h"
#include "corra/string.h"
#include "vob/msg_table.h"
#include "vob/vob.h"
#include "xpcom/com_ptr.h"

class tqAgentService;

// An error the local service reported in its reply. It carries the reply's
// message and error id like any exception, plus the service's own text and
// additional information.
class tqSvrException : public cpp::lang::Exception {
public:
    // Empty message, texts and NO_MAPPED_ERROR_ID.
    tqSvrException();
    tqSvrException(const tqSvrException& other);
    tqSvrException& operator=(const tqSvrException& other) = default;
    ~tqSvrException() override;

    // A full copy, both texts included; the caller owns it.
    tqSvrException* clone() const override;
    [[noreturn]] void raise() const override;
    const char16_t* getClassName() const override;
    // The service's text.
    cpp::lang::String toString() const override;
    cpp::lang::String getAdditionalInfo() const { return additionalInfo_; }

    // Fills the exception from an error reply: the message, then the error
    // id, the text and the additional information. A failure reading the
    // message passes on; a cpp::lang::Exception reading any later value is
    // swallowed and leaves that value and those after it as they were.
    void read(cpp::io::DataInputStream* stream);

private:
    cpp::lang::String text_;
    cpp::lang::String additionalInfo_;
};

// No reply arrived in time. The message is the system wrapper's text of
// "IDS_VOBCMD_TIME_OUT" formatted with the reply's message id, the error id
// 10060. It adds nothing to cpp::lang::Exception: clone and raise give a
// plain cpp::lang::Exception.
class tqTimeOutException : public cpp::lang::Exception {
public:
    using cpp::lang::Exception::Exception;
};

// A command to the local service: the request's and the reply's message ids
// and where the service listens. The derived class writes its request and
// reads its own part of a successful reply.
class tqVOBExCommand {
public:
    tqVOBExCommand(int32_t requestMsgId, int32_t replyMsgId, const cpp::lang::String& host,
                   int32_t port);
    virtual ~tqVOBExCommand();

    // Writes the request body.
    virtual void writeRequest(cpp::io::DataOutputStream* stream) = 0;
    // Reads what follows the status of a successful reply; what it raises
    // reaches the caller of executeCommand as a cpp::lang::Exception.
    virtual void readReply(cpp::io::DataInputStream* stream) = 0;

    int32_t getRequestMsgId() const { return requestMsgId_; }
    int32_t getReplyMsgId() const { return replyMsgId_; }
    cpp::lang::String getHost() const { return host_; }
    int32_t getPort() const { return port_; }

private:
    int32_t requestMsgId_;
    int32_t replyMsgId_;
    cpp::lang::String host_;
    int32_t port_;
};

// Asks the local service to verify a domain user's password (request 325,
// reply 326, 127.0.0.1 port 9900). The password goes out as typed; it is
// written only into the request and never logged.
class tqVerifyPwdCmd : public tqVOBExCommand {
public:
    tqVerifyPwdCmd(int64_t accountId, const cpp::lang::String& domain, const cpp::lang::String& user,
                   const cpp::lang::String& password);
    ~tqVerifyPwdCmd() override;

    // accountId (int64), domain, user, password (texts), in this order.
    void writeRequest(cpp::io::DataOutputStream* stream) override;
    // The verification's reply carries nothing beyond the status.
    void readReply(cpp::io::DataInputStream* stream) override;

private:
    int64_t accountId_;
    cpp::lang::String domain_;
    cpp::lang::String user_;
    cpp::lang::String password_;
};

// One exchange's connection to the service: the service registered for it,
// and the transporter to the peer. Constructing one makes it the channel's
// current command, whose handleReply receives the reply.
class tqVOBCommand {
public:
    // Empty host, port 0, no transporter, no service.
    tqVOBCommand();
    // Unregisters and releases the service (failures ignored), clears the
    // recorded peer service and releases the transporter. When it returns,
    // no reply is being handled by this command and none will be.
    virtual ~tqVOBCommand();
    tqVOBCommand(const tqVOBCommand&) = delete;
    tqVOBCommand& operator=(const tqVOBCommand&) = delete;

    // Sends the request through the transporter; returns what the
    // transporter's send returned.
    virtual int32_t send(tqITransporter* transporter) = 0;
    // Handles a reply; runs on vob's reader thread with the channel's state
    // locked, so it must not call into the channel.
    virtual void handleReply(cpp::io::DataInputStream* stream, tqITransporter* transporter) = 0;

    void setAddress(const cpp::lang::String& host, int32_t port);

    // The transporter to the service at host and port, connected on the first
    // call: a new wait event for the channel, a new service registered with
    // the agent's registry (which connects), the reply handler in its message
    // table under the current reply id. Later calls return the same
    // transporter. The command keeps the reference; the caller gets none.
    // Raises what vob raises (cpp::io::IOException when the service cannot
    // be reached), cpp::lang::OutOfMemoryException when vob's pool has no
    // memory, cpp::lang::ArgumentException when the service has no message
    // table.
    tqITransporter* getTransporter();

protected:
    cpp::lang::String host_;
    int32_t port_;

private:
    // Unregisters and releases _agentSvc when set; never raises.
    void releaseService();

    nsCOMPtr<tqITransporter> transporter_;
    tqAgentService* _agentSvc;
};

// The command object of one exchange: connects a tqVOBExCommand (not owned)
// to the service.
class tqCommandObj : public tqVOBCommand {
public:
    explicit tqCommandObj(tqVOBExCommand* command);
    ~tqCommandObj() override;

    // Begins the request message, writes the command's request, sends it.
    int32_t send(tqITransporter* transporter) override;
    // Reads the status: 1 raises a tqSvrException filled from the rest of
    // the reply, any other value hands the stream to the command's readReply.
    void handleReply(cpp::io::DataInputStream* stream, tqITransporter* transporter) override;

private:
    tqVOBExCommand* command_;
};

// Handles the reply of one exchange; lives in the message table's pool
// memory and belongs to the table.
class tqVOBExHandler : public tqMsgHandler {
public:
    // `exchange` is the number of the exchange it serves.
    explicit tqVOBExHandler(uint64_t exchange) : exchange_(exchange) {}
    ~tqVOBExHandler() override;

    // Runs the current command's handleReply and keeps a copy of what it
    // raises for the waiting caller, then signals the caller. A reply for an
    // exchange that has ended, or a second reply within one exchange, is
    // dropped.
    void onReply(cpp::io::DataInputStream* stream, tqITransporter* transporter);

private:
    uint64_t exchange_;
};

// Runs one exchange for `command` (the caller keeps it): connect, send the
// request, wait for the reply. Returns on a successful reply. Raises
// tqTimeOutException when no reply arrives in time, cpp::lang::Exception
// (a plain copy with the message and error id) for an error reply or a
// failure while the reply is handled, and passes on unchanged what vob
// raises while the exchange is set up. The exchange's connection is closed
// on every way out.
void executeCommand(tqVOBExCommand& command);

// Waits for the current exchange's reply; raises as executeCommand does.
void waitForReply(int32_t replyMsgId);

// Wakes the caller waiting in waitForReply; never raises.
void signalReply();
