// The agent command channel against a fake local service: a thread listening
// on 127.0.0.1 that decodes each password verification request and answers
// as the test scripts it. vob's settings point the channel at that port and
// shorten the reply wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts/agent_channel.h"
#include "accounts/agent_service.h"
#include "core/library.h"
#include "corra/diagnostics.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/fake_agent_service.h"
#include "vob/settings.h"
#include "vob/vob.h"

namespace {

using namespace kelvo::test::agent;
using cpp::lang::Exception;
using cpp::lang::String;
using Clock = std::chrono::steady_clock;

// The id is larger than 32 bits can hold, so the account id check on each received request catches
// any narrowing on the way.
const int64_t kAccountId = 4200000000042;
const String kDomain(u"CORP");
// The password includes non-ASCII characters, so the request's string encoding is tested beyond
// ASCII; the last test step also checks that this text never reaches the system log.
const String kPassword(u"s3cret-\u043f\u0430\u0440\u043e\u043b\u044c");

// The library's catalogue is open while the tests run, as in the host.
class LibraryEnvironment : public ::testing::Environment {
public:
    // A global environment runs SetUp once before the first test and TearDown once after the last,
    // so the catalogue stays open across every suite in this file.
    void SetUp() override { kelvo::test::openCatalogue(); }
    void TearDown() override { kelvo::test::closeCatalogue(); }
};

::testing::Environment* const libraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// ---- what the caller of executeCommand sees ----

enum class Result { OK, SERVER_ERROR, TIME_OUT, NO_CONNECTION };

// ASSERT_EQ below compares these names rather than the enum, so a mismatch prints readable words;
// "?" covers values outside the four listed.
const char* resultName(Result r) {
    switch (r) {
        case Result::OK: return "OK";
        case Result::SERVER_ERROR: return "SERVER_ERROR";
        case Result::TIME_OUT: return "TIME_OUT";
        case Result::NO_CONNECTION: return "NO_CONNECTION";
    }
    return "?";
}

struct Outcome {
    Result result = Result::OK;
    String message;
    int errorId = 0;
    String errorProvider;
    String className;
};

// Catch clauses are tried in order. If tqTimeOutException derives from one of the later types,
// moving its clause down would report a time-out as a lost connection or a server error. Only the
// time-out branch records the error provider, and NO_CONNECTION leaves errorId at 0.
Outcome verify(const String& user) {
    Outcome outcome;
    tqVerifyPwdCmd command(kAccountId, kDomain, user, kPassword);
    try {
        executeCommand(command);
        return outcome;
    } catch (const tqTimeOutException& e) {
        outcome.result = Result::TIME_OUT;
        outcome.message = e.getMessage();
        outcome.errorId = e.getErrorId();
        outcome.errorProvider = e.getErrorProvider();
        outcome.className = e.getClassName();
    } catch (const cpp::io::IOException& e) {
        outcome.result = Result::NO_CONNECTION;
        outcome.message = e.getMessage();
        outcome.className = e.getClassName();
    } catch (const Exception& e) {
        outcome.result = Result::SERVER_ERROR;
        outcome.message = e.getMessage();
        outcome.errorId = e.getErrorId();
        outcome.className = e.getClassName();
    }
    return outcome;
}

// Everything one exchange creates is gone again.
void expectNothingLeft() {
    // A nonzero block count means something allocated from the global pool during the exchange was
    // never released.
    EXPECT_EQ(tqGetGlobalPool()->getBlockCount(), 0u) << "service, observer or handler not freed";
    nsCOMPtr<tqIAgentContext> context(tqGetAgentContext());
    nsCOMPtr<tqIServiceRegistry> registry(context->getServiceRegistry());
    EXPECT_EQ(registry->getServiceCount(), 0u) << "a service is still registered";
    nsCOMPtr<tqIPeerService> peer(tqGetPeerServiceInfo());
    EXPECT_EQ(peer.get(), nullptr) << "the peer service is still recorded";
}

// ---- the table ----

struct Call {
    const char16_t* user;
    Action action;  // what the fake service does with this call's request
    Result expected;
    // Read only by the SERVER_ERROR branch of the checks, so other calls leave it null.
    const char16_t* message = nullptr;  // for SERVER_ERROR
    int errorId = 0;                    // for SERVER_ERROR
};

struct Case {
    const char* name;
    bool listening;
    bool concurrent;  // the calls run at once on their own threads
    int32_t waitMs;   // vob's cap on the reply wait
    std::vector<Call> calls;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The error id expected when a reply carries a message but no id.
const int kNoId = Exception::NO_MAPPED_ERROR_ID;

// Each case is one test. In LateReplyDoesNotReachNextExchange the cap is 600 and the first call's
// LATE_ERROR action is given 750; the first call must time out, and the second, sent afterwards,
// must still end OK rather than pick up the first call's error. NoListener aims vob at a port
// nothing listens on, so no request arrives.
const Case kCases[] = {
    {"SuccessStatus0", true, false, 5000, {{u"alice", {Act::STATUS, 0}, Result::OK}}},
    {"AnyStatusButOneIsSuccess", true, false, 5000, {{u"alice", {Act::STATUS, 7}, Result::OK}}},
    {"ErrorWithMessageAndId", true, false, 5000,
     {{u"alice", {Act::ERROR_FULL}, Result::SERVER_ERROR, u"Logon failure: bad password.", 5}}},
    {"ErrorWithMessageOnly", true, false, 5000,
     {{u"alice", {Act::ERROR_MESSAGE_ONLY}, Result::SERVER_ERROR, u"Only a message.", kNoId}}},
    {"ReplyUnderAnotherIdTimesOut", true, false, 300, {{u"alice", {Act::OTHER_ID}, Result::TIME_OUT}}},
    {"SilenceTimesOut", true, false, 300, {{u"alice", {Act::SILENCE}, Result::TIME_OUT}}},
    {"LateReplyDoesNotReachNextExchange", true, false, 600,
     {{u"first", {Act::LATE_ERROR, 750}, Result::TIME_OUT},
      {u"second", {Act::STATUS, 0}, Result::OK}}},
    {"NoListener", false, false, 5000, {{u"alice", {Act::SILENCE}, Result::NO_CONNECTION}}},
    {"NegativeFrameLength", true, false, 2000,
     {{u"alice", {Act::NEGATIVE_LENGTH}, Result::TIME_OUT}}},
    {"OverlongFrame", true, false, 2000, {{u"alice", {Act::OVERLONG}, Result::TIME_OUT}}},
    {"TwoThreadsAtOnce", true, true, 5000,
     {{u"alice", {Act::ERROR_FULL}, Result::SERVER_ERROR, u"Logon failure: bad password.", 5},
      {u"bob", {Act::STATUS, 0}, Result::OK}}},
};

class AgentChannel : public ::testing::TestWithParam<Case> {
protected:
    // Settings are process-wide, so port 0 and a wait of -1 are restored after every case, before
    // the next case or the ServiceObjects tests run.
    void TearDown() override {
        tqVobSettings::setPort(0);
        tqVobSettings::setReplyWaitMs(-1);
    }
};

TEST_P(AgentChannel, Exchange) {
    const Case& c = GetParam();
    // The fake picks its action by matching the request's user against the case's calls; a user
    // not in the table gets SILENCE. The case is captured by reference and outlives the service.
    FakeService service([&c](const Request& request) {
        for (const Call& call : c.calls) {
            if (request.user == String(call.user)) return call.action;
        }
        return Action{Act::SILENCE};
    });
    // unusedPort gives a port with no listener, which makes the connect fail and yields
    // NO_CONNECTION.
    tqVobSettings::setPort(c.listening ? service.port() : unusedPort());
    tqVobSettings::setReplyWaitMs(c.waitMs);

    // Sized up front so each thread writes only its own slot, with no lock needed between them.
    std::vector<Outcome> outcomes(c.calls.size());
    if (c.concurrent) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            // i is captured by value because the loop variable changes before the thread runs;
            // everything else is shared by reference and stays alive until the joins.
            threads.emplace_back([&, i] { outcomes[i] = verify(String(c.calls[i].user)); });
        }
        for (std::thread& t : threads) t.join();
    } else {
        for (std::size_t i = 0; i < c.calls.size(); ++i) outcomes[i] = verify(String(c.calls[i].user));
    }

    const String timeOutText =
        String::format(tqLoadHostrimString(String(u"IDS_VOBCMD_TIME_OUT")), 326);
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const Call& call = c.calls[i];
        const Outcome& got = outcomes[i];
        SCOPED_TRACE(String(call.user).toUtf8());
        // A wrong result kind ends the whole test here, skipping the detail checks, the request
        // checks and expectNothingLeft for this case.
        ASSERT_EQ(resultName(got.result), std::string(resultName(call.expected)))
            << got.message.toUtf8();
        switch (call.expected) {
            case Result::OK:
                break;
            case Result::SERVER_ERROR:
                // A plain copy: the service's own texts stay behind.
                EXPECT_EQ(got.className, String(u"Exception"));
                EXPECT_EQ(got.message, String(call.message));
                EXPECT_EQ(got.errorId, call.errorId);
                break;
            case Result::TIME_OUT:
                EXPECT_EQ(got.message, timeOutText);
                EXPECT_EQ(got.errorId, 10060);
                EXPECT_EQ(got.errorProvider, String(u"system"));
                break;
            case Result::NO_CONNECTION:
                EXPECT_NE(got.message.find(String::format(u"127.0.0.1:%d", tqVobSettings::getPort())),
                          String::NO_POSITION)
                    << got.message.toUtf8();
                break;
        }
    }

    // The service got each request once, with the four values intact.
    service.stop();
    const std::vector<Request> requests = service.requests();
    for (const std::string& problem : service.problems()) ADD_FAILURE() << "fake service: " << problem;
    // One request per call when listening; with no listener the fake sees none.
    EXPECT_EQ(requests.size(), c.listening ? c.calls.size() : 0u);
    for (const Request& request : requests) {
        SCOPED_TRACE(request.user.toUtf8());
        EXPECT_EQ(request.msgId, 325u);
        EXPECT_EQ(request.accountId, kAccountId);
        EXPECT_EQ(request.domain, kDomain);
        EXPECT_EQ(request.password, kPassword);
        // No bytes may follow the four values in the request body.
        EXPECT_EQ(request.leftOver, 0u);
        for (const Call& call : c.calls) {
            if (request.user == String(call.user) && isMalformed(call.action.act)) {
                // vob drops the connection at once instead of waiting for
                // the body it was promised.
                EXPECT_LT(request.closedAfterMs, c.waitMs / 2);
            }
        }
    }
    for (const Call& call : c.calls) {
        if (isMalformed(call.action.act)) {
            // Only the newest log entry is inspected, once per malformed call.
            const String entry = cpp::diagnostics::SystemLog::getInstance()->lastEntry();
            EXPECT_NE(entry.find(String(u"malformed frame")), String::NO_POSITION) << entry.toUtf8();
        }
    }
    const String entry = cpp::diagnostics::SystemLog::getInstance()->lastEntry();
    // Checked in every case, including those that fail or time out.
    EXPECT_EQ(entry.find(kPassword), String::NO_POSITION) << "the password was logged";

    expectNothingLeft();
}

// The generator turns each case's name into the test name, so case names must be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AgentChannel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// ---- the service objects ----

// A service made the way the channel makes one, and given back by its last
// Release.
class ServiceObjects : public ::testing::Test {
protected:
    // The pool's count is taken before the allocation so TearDown can check that the service's own
    // block, and anything it created, went back.
    void SetUp() override {
        pool = tqGetGlobalPool();
        blocksBefore = pool->getBlockCount();
        void* memory = pool->alloc(sizeof(tqAgentService));
        ASSERT_NE(memory, nullptr);
        // Built in pool memory by placement new; the test's AddRef gives it the one reference that
        // TearDown drops.
        service = new (memory) tqAgentService(pool);
        service->AddRef();
    }
    void TearDown() override {
        if (service != nullptr) {
            // Zero means the test held the last reference, so this Release is the one that gives
            // the object back to the pool.
            EXPECT_EQ(service->Release(), 0u);
        }
        EXPECT_EQ(pool->getBlockCount(), blocksBefore) << "service or observer not given back";
    }

    tqIMallocPool* pool = nullptr;
    std::size_t blocksBefore = 0;
    tqAgentService* service = nullptr;
};

TEST_F(ServiceObjects, QueryInterfaceAnswersItsInterfacesOnly) {
    struct Query {
        const nsIID* iid;
        bool service;
        bool observer;
    };
    // Each row says whether the service and its observer should answer that interface;
    // tqITransporter is answered by neither.
    const Query queries[] = {
        {&NS_GET_IID(nsISupports), true, true},
        {&NS_GET_IID(tqIService), true, false},
        {&NS_GET_IID(tqIAgentService), true, false},
        {&NS_GET_IID(tqIMessageObserver), false, true},
        {&NS_GET_IID(tqITransporter), false, false},
    };
    // Held by nsCOMPtr, so the observer's reference is dropped when the test body ends, before
    // TearDown releases the service.
    nsCOMPtr<tqIMessageObserver> observer(service->getMessageObserver());
    nsISupports* const objects[] = {service, observer.get()};
    for (const Query& query : queries) {
        for (int which = 0; which < 2; ++which) {
            const bool answers = which == 0 ? query.service : query.observer;
            // Starting from a non-null value shows that a refused query writes null instead of
            // leaving the pointer as it was.
            void* result = reinterpret_cast<void*>(1);
            const nsresult rv = objects[which]->QueryInterface(*query.iid, &result);
            if (answers) {
                ASSERT_EQ(rv, NS_OK);
                // Every interface sits at the object's start.
                EXPECT_EQ(result, static_cast<void*>(objects[which]));
                // Balances the reference a successful QueryInterface adds, so the pool count in
                // TearDown still matches.
                static_cast<nsISupports*>(result)->Release();
            } else {
                EXPECT_EQ(rv, NS_ERROR_NO_INTERFACE);
                EXPECT_EQ(result, nullptr);
            }
        }
    }
}

// A null daemon service raises ArgumentException naming the parameter, and afterwards no daemon
// service is recorded.
TEST_F(ServiceObjects, NullDaemonServiceIsRefused) {
    try {
        service->setDaemonSvc(nullptr);
        FAIL() << "no exception";
    } catch (const cpp::lang::ArgumentException& e) {
        EXPECT_EQ(e.getArgumentName(), String(u"daemonSvc"));
        EXPECT_EQ(e.getMessage(), tqLoadHostrimString(String(u"IDS_NULL_ARGUMENT")));
    }
    nsCOMPtr<tqIPeerService> none(service->getDaemonSvc());
    EXPECT_EQ(none.get(), nullptr);
}

// ---- the error reply ----

std::vector<uint8_t> replyBytes(const std::function<void(ByteArrayOutputStream&)>& write) {
    // Builds a reply body with the stream writer, so each row below differs only in where the data
    // stops.
    ByteArrayOutputStream out;
    write(out);
    return out.getBytes();
}

// The fields come in the order message, error id, text, additional info. A reply cut short keeps
// every field it holds, gives kNoId for a missing id and empty strings for missing texts.
TEST(SvrException, ReadKeepsWhatAShortReplyHolds) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        int errorId;
        const char16_t* text;
        const char16_t* info;
    };
    const Row rows[] = {
        {"complete",
         replyBytes([](ByteArrayOutputStream& o) {
             o.writeString(u"msg");
             o.writeInt32(5);
             o.writeString(u"text");
             o.writeString(u"info");
         }),
         5, u"text", u"info"},
        {"up to the text",
         replyBytes([](ByteArrayOutputStream& o) {
             o.writeString(u"msg");
             o.writeInt32(5);
             o.writeString(u"text");
         }),
         5, u"text", u""},
        {"message only", replyBytes([](ByteArrayOutputStream& o) { o.writeString(u"msg"); }), kNoId,
         u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteArrayInputStream stream(row.bytes);
        tqSvrException e;
        e.read(&stream);
        EXPECT_EQ(e.getMessage(), String(u"msg"));
        EXPECT_EQ(e.getErrorId(), row.errorId);
        // toString returns the reply's text field, not the message.
        EXPECT_EQ(e.toString(), String(row.text));
        EXPECT_EQ(e.getAdditionalInfo(), String(row.info));
        // A clone keeps both texts.
        std::unique_ptr<Exception> copy(e.clone());
        // The clone must keep the derived type, not only the base Exception.
        const tqSvrException* same = dynamic_cast<const tqSvrException*>(copy.get());
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->toString(), String(row.text));
        EXPECT_EQ(same->getAdditionalInfo(), String(row.info));
    }

    // Without a message nothing is read and the stream's error passes on.
    ByteArrayInputStream empty(std::vector<uint8_t>{});
    tqSvrException e;
    // The message is the one field a reply cannot lack: with zero bytes the stream's IOException
    // passes out of read.
    EXPECT_THROW(e.read(&empty), cpp::io::IOException);
}

}  // namespace
