#include "accounts/agent_channel.h"

#include <memory>
#include <mutex>
#include <new>

#include "accounts/agent_service.h"
#include "core/library.h"

namespace {

using cpp::lang::Exception;
using cpp::lang::String;

const int32_t kVerifyPwdRequest = 325;
const int32_t kVerifyPwdReply = 326;
const char16_t* const kLocalHost = u"127.0.0.1";
const int32_t kLocalPort = 9900;

const int32_t kReplyWaitMs = 30000;
// The system's code for a timed-out connection, under the system's provider.
const int kTimedOutErrorId = 10060;
const char16_t* const kSystemErrorProvider = u"system";

// What the transporter's send is given: its time limit in ms and flags.
const int32_t kSendTimeout = 5000;
const int32_t kSendFlags = 4;

// The reply status that marks an error reply.
const int32_t kStatusError = 1;

// The process-wide hand-over state between the caller of executeCommand and
// the reply handler on vob's reader thread. exchangeMutex is held for the
// whole of executeCommand, so one exchange runs at a time; stateMutex guards
// the state itself and is held while a reply is handled.
std::mutex exchangeMutex;
std::mutex stateMutex;

// Message id under which the next service's reply handler is registered.
int32_t _replyMsgId = 0;
// The command whose reply the handler processes.
tqVOBCommand* _currentCommand = nullptr;
// Copy of the error the handling of the last reply raised.
std::unique_ptr<Exception> _replyError;
// The event the caller waits on and the handler signals.
nsCOMPtr<tqIWaitEvent> _waitEvent;
// Number of the exchange in progress (or of the last one); a handler serves
// only the exchange whose number it carries.
uint64_t _exchange = 0;
// Number of the last exchange whose reply has been handled.
uint64_t _answered = 0;

[[noreturn]] void throwNoMemory() {
    throw cpp::lang::OutOfMemoryException(tqLoadString(u"IDS_VOBCMD_NO_MEMORY"),
                                          static_cast<int>(0x8007000EU));
}

// Ends an exchange on every way out of executeCommand: the command stops
// being current (so a reply handled from now on finds none) and is deleted,
// which closes its connection.
class CommandRelease {
public:
    explicit CommandRelease(tqVOBCommand* command) : command_(command) {}
    ~CommandRelease() {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            if (_currentCommand == command_) _currentCommand = nullptr;
        }
        delete command_;
    }
    CommandRelease(const CommandRelease&) = delete;
    CommandRelease& operator=(const CommandRelease&) = delete;

private:
    tqVOBCommand* command_;
};

}  // namespace

// ---- exceptions ----

tqSvrException::tqSvrException() : Exception(String::EMPTY) {}

tqSvrException::tqSvrException(const tqSvrException& other)
    : Exception(other), text_(other.text_), additionalInfo_(other.additionalInfo_) {}

tqSvrException::~tqSvrException() = default;

tqSvrException* tqSvrException::clone() const { return new tqSvrException(*this); }

void tqSvrException::raise() const { throw tqSvrException(*this); }

const char16_t* tqSvrException::getClassName() const { return u"tqSvrException"; }

String tqSvrException::toString() const { return text_; }

void tqSvrException::read(cpp::io::DataInputStream* stream) {
    const String message = stream->readString();
    Exception::operator=(Exception(message, getErrorId(), getErrorProvider()));
    try {
        const int32_t errorId = stream->readInt32();
        Exception::operator=(Exception(getMessage(), errorId, getErrorProvider()));
        text_ = stream->readString();
        additionalInfo_ = stream->readString();
    } catch (const Exception&) {
        // A short error reply: what was read stays.
    }
}

// ---- commands ----

tqVOBExCommand::tqVOBExCommand(int32_t requestMsgId, int32_t replyMsgId, const String& host,
                               int32_t port)
    : requestMsgId_(requestMsgId), replyMsgId_(replyMsgId), host_(host), port_(port) {}

tqVOBExCommand::~tqVOBExCommand() = default;

tqVerifyPwdCmd::tqVerifyPwdCmd(int64_t accountId, const String& domain, const String& user,
                               const String& password)
    : tqVOBExCommand(kVerifyPwdRequest, kVerifyPwdReply, String(kLocalHost), kLocalPort),
      accountId_(accountId),
      domain_(domain),
      user_(user),
      password_(password) {}

tqVerifyPwdCmd::~tqVerifyPwdCmd() = default;

void tqVerifyPwdCmd::writeRequest(cpp::io::DataOutputStream* stream) {
    stream->writeInt64(accountId_);
    stream->writeString(domain_);
    stream->writeString(user_);
    stream->writeString(password_);
}

void tqVerifyPwdCmd::readReply(cpp::io::DataInputStream* /*stream*/) {}

tqVOBCommand::tqVOBCommand() : port_(0), _agentSvc(nullptr) {
    std::lock_guard<std::mutex> lock(stateMutex);
    _currentCommand = this;
}

tqVOBCommand::~tqVOBCommand() {
    releaseService();
    {
        // A command deleted outside executeCommand must not stay current.
        std::lock_guard<std::mutex> lock(stateMutex);
        if (_currentCommand == this) _currentCommand = nullptr;
    }
}

void tqVOBCommand::releaseService() {
    if (_agentSvc == nullptr) return;
    try {
        nsCOMPtr<tqIAgentContext> context(tqGetAgentContext());
        nsCOMPtr<tqIServiceRegistry> registry(context->getServiceRegistry());
        // Closes the connection and waits for a reply being handled on it.
        registry->unregisterService(_agentSvc);
    } catch (const Exception&) {
        // Not registered (the connection failed) or already gone: nothing to undo.
    }
    _agentSvc->Release();
    _agentSvc = nullptr;
    tqSetPeerServiceInfo(nullptr);
}

void tqVOBCommand::setAddress(const String& host, int32_t port) {
    host_ = host;
    port_ = port;
}

tqITransporter* tqVOBCommand::getTransporter() {
    if (transporter_) return transporter_;
    // A failed earlier attempt may have left its service behind.
    releaseService();

    {
        nsCOMPtr<tqIWaitEvent> event(tqCreateWaitEvent());
        std::lock_guard<std::mutex> lock(stateMutex);
        _waitEvent.swap(event);
    }

    tqIMallocPool* pool = tqGetGlobalPool();
    void* memory = pool->alloc(sizeof(tqAgentService));
    if (memory == nullptr) throwNoMemory();
    tqAgentService* service;
    try {
        service = new (memory) tqAgentService(pool);
    } catch (...) {
        pool->free(memory);
        throw;
    }
    service->AddRef();
    _agentSvc = service;

    tqServiceInfo info;
    service->getServiceInfo(&info);
    info.host = host_;
    info.port = port_;
    service->setServiceInfo(&info);

    nsCOMPtr<tqIAgentContext> context(tqGetAgentContext());
    nsCOMPtr<tqIServiceRegistry> registry(context->getServiceRegistry());
    nsCOMPtr<tqIPeerService> peer(registry->registerService(service));

    tqDynMsgTable* table = service->getMsgTable();
    if (table == nullptr) {
        throw cpp::lang::ArgumentException(tqLoadHostrimString(u"IDS_NULL_ARGUMENT"),
                                           String(u"_agentSvc->getMsgTable ()"),
                                           Exception::NO_MAPPED_ERROR_ID);
    }

    int32_t replyMsgId;
    uint64_t exchange;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        replyMsgId = _replyMsgId;
        exchange = _exchange;
    }
    void* handlerMemory = table->getPool()->alloc(sizeof(tqVOBExHandler));
    if (handlerMemory == nullptr) throwNoMemory();
    tqVOBExHandler* handler = new (handlerMemory) tqVOBExHandler(exchange);
    try {
        table->registerHandler(handler);
    } catch (...) {
        handler->~tqVOBExHandler();
        table->getPool()->free(handlerMemory);
        throw;
    }
    table->registerMsg(static_cast<uint32_t>(replyMsgId), handler, &tqVOBExHandler::onReply);

    tqSetPeerServiceInfo(peer);
    service->setDaemonSvc(peer);
    transporter_ = peer->getTransporter();
    return transporter_;
}

tqCommandObj::tqCommandObj(tqVOBExCommand* command) : command_(command) {}

tqCommandObj::~tqCommandObj() = default;

int32_t tqCommandObj::send(tqITransporter* transporter) {
    transporter->beginMessage(static_cast<uint32_t>(command_->getRequestMsgId()));
    command_->writeRequest(transporter->getOutputStream());
    return transporter->send(kSendTimeout, kSendFlags);
}

void tqCommandObj::handleReply(cpp::io::DataInputStream* stream, tqITransporter* /*transporter*/) {
    const int32_t status = stream->readInt32();
    if (status != kStatusError) {
        command_->readReply(stream);
        return;
    }
    tqSvrException error;
    error.read(stream);
    throw tqSvrException(error);
}

// ---- the exchange ----

tqVOBExHandler::~tqVOBExHandler() = default;

void tqVOBExHandler::onReply(cpp::io::DataInputStream* stream, tqITransporter* transporter) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (exchange_ != _exchange || _answered == exchange_) return;
        _answered = exchange_;
        _replyError.reset();
        if (_currentCommand != nullptr) {
            try {
                _currentCommand->handleReply(stream, transporter);
            } catch (const Exception& e) {
                _replyError.reset(e.clone());
            }
        }
    }
    signalReply();
}

void signalReply() {
    nsCOMPtr<tqIWaitEvent> event;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        event = _waitEvent;
    }
    if (!event) return;
    try {
        event->signal();
    } catch (const Exception&) {
        // The waiter then times out; nothing else to do.
    }
}

void waitForReply(int32_t replyMsgId) {
    nsCOMPtr<tqIWaitEvent> event;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        event = _waitEvent;
    }
    if (event && !event->wait(kReplyWaitMs)) {
        throw tqTimeOutException(String::format(tqLoadHostrimString(u"IDS_VOBCMD_TIME_OUT"), replyMsgId),
                                 kTimedOutErrorId, String(kSystemErrorProvider));
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    if (_replyError) throw Exception(*_replyError);
}

void executeCommand(tqVOBExCommand& command) {
    std::lock_guard<std::mutex> serial(exchangeMutex);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        _replyMsgId = command.getReplyMsgId();
        ++_exchange;
    }
    tqCommandObj* commandObj = new tqCommandObj(&command);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        _currentCommand = commandObj;
    }
    CommandRelease release(commandObj);
    commandObj->setAddress(command.getHost(), command.getPort());
    tqITransporter* transporter = commandObj->getTransporter();
    commandObj->send(transporter);
    waitForReply(command.getReplyMsgId());
}
