// A fake local agent service for tests: a thread listening on 127.0.0.1
// that decodes each password verification request and answers as the test
// scripts it. Point the agent channel at it with tqVobSettings::setPort.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corra/exception.h"
#include "corra/io.h"
#include "corra/string.h"

namespace kelvo {
namespace test {
namespace agent {

using cpp::io::ByteArrayInputStream;
using cpp::io::ByteArrayOutputStream;
using cpp::lang::Exception;
using cpp::lang::String;

// What the fake service does after it has read a request.
enum class Act {
    STATUS,              // reply 326 with only the status `value`
    ERROR_FULL,          // reply 326: status 1, message, error id 5, text, additional info
    ERROR_MESSAGE_ONLY,  // reply 326: status 1 and the message
    OTHER_ID,            // a complete error reply, but under message id 327
    SILENCE,             // no reply
    LATE_ERROR,          // an error reply, `value` ms after the client gave up
    NEGATIVE_LENGTH,     // a frame header announcing -1 body bytes
    OVERLONG,            // a frame header announcing 2 MiB, then some bytes
};

struct Action {
    Act act;
    int32_t value = 0;
};

inline bool isMalformed(Act act) { return act == Act::NEGATIVE_LENGTH || act == Act::OVERLONG; }

struct Request {
    uint32_t msgId = 0;
    int64_t accountId = 0;
    String domain, user, password;
    // Bytes of the body left after the four values.
    std::size_t leftOver = 0;
    // How long after its answer the client closed the connection.
    long closedAfterMs = -1;
};

inline void writeAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client may have gone: its business
        done += static_cast<std::size_t>(n);
    }
}

inline std::vector<uint8_t> frame(uint32_t msgId, int32_t length, const std::vector<uint8_t>& body) {
    ByteArrayOutputStream header;
    header.writeInt32(static_cast<int32_t>(msgId));
    header.writeInt32(length);
    std::vector<uint8_t> bytes = header.getBytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline std::vector<uint8_t> frame(uint32_t msgId, const std::vector<uint8_t>& body) {
    return frame(msgId, static_cast<int32_t>(body.size()), body);
}

inline std::vector<uint8_t> errorBody(const String& message, bool complete) {
    ByteArrayOutputStream body;
    body.writeInt32(1);
    body.writeString(message);
    if (complete) {
        body.writeInt32(5);
        body.writeString(String(u"the service's text"));
        body.writeString(String(u"the service's additional information"));
    }
    return body.getBytes();
}

// Reads exactly `size` bytes within `timeoutMs`; false on end, error or time-out.
inline bool readFully(int fd, uint8_t* buffer, std::size_t size, int timeoutMs) {
    std::size_t done = 0;
    while (done < size) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Listens on 127.0.0.1 on a free port; serves one connection at a time, each
// carrying one request, answered by the script's action for that request.
class FakeService {
public:
    using Script = std::function<Action(const Request&)>;

    explicit FakeService(Script script) : script_(std::move(script)) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listenFd_, 8) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error(std::string("fake service: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~FakeService() {
        stop();
        ::close(listenFd_);
    }

    // Serves what is pending, then ends. Every request is recorded once the
    // client has closed its connection, so read them after stop.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    std::vector<std::string> problems() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return problems_;
    }

private:
    void run() {
        for (;;) {
            pollfd pending{listenFd_, POLLIN, 0};
            if (::poll(&pending, 1, 50) <= 0) {
                if (stop_) return;
                continue;
            }
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve(fd);
            ::close(fd);
        }
    }

    void problem(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        problems_.push_back(text);
    }

    void serve(int fd) {
        uint8_t header[8];
        if (!readFully(fd, header, sizeof(header), 5000)) return problem("no request header");
        ByteArrayInputStream headerStream(header, sizeof(header));
        Request request;
        request.msgId = static_cast<uint32_t>(headerStream.readInt32());
        const int32_t length = headerStream.readInt32();
        if (length < 0 || length > 65536) return problem("bad request length");
        std::vector<uint8_t> body(static_cast<std::size_t>(length));
        if (length > 0 && !readFully(fd, body.data(), body.size(), 5000)) {
            return problem("no request body");
        }
        try {
            ByteArrayInputStream stream(body);
            request.accountId = stream.readInt64();
            request.domain = stream.readString();
            request.user = stream.readString();
            request.password = stream.readString();
            request.leftOver = stream.remaining();
        } catch (const Exception& e) {
            return problem("undecodable request: " + e.getMessage().toUtf8());
        }

        const Action action = script_(request);
        switch (action.act) {
            case Act::STATUS: {
                ByteArrayOutputStream reply;
                reply.writeInt32(action.value);
                writeAll(fd, frame(326, reply.getBytes()));
                break;
            }
            case Act::ERROR_FULL:
                writeAll(fd, frame(326, errorBody(String(u"Logon failure: bad password."), true)));
                break;
            case Act::ERROR_MESSAGE_ONLY:
                writeAll(fd, frame(326, errorBody(String(u"Only a message."), false)));
                break;
            case Act::OTHER_ID:
                writeAll(fd, frame(327, errorBody(String(u"Not for this command."), true)));
                break;
            case Act::SILENCE:
                break;
            case Act::LATE_ERROR:
                // The client has given up by now and must not take this for
                // the reply of its next exchange.
                std::this_thread::sleep_for(std::chrono::milliseconds(action.value));
                writeAll(fd, frame(326, errorBody(String(u"Too late."), true)));
                break;
            case Act::NEGATIVE_LENGTH:
                writeAll(fd, frame(326, -1, {}));
                break;
            case Act::OVERLONG:
                writeAll(fd, frame(326, 2 * 1048576, std::vector<uint8_t>(64, 0xAB)));
                break;
        }

        // Wait until the client closes the connection.
        const auto answered = std::chrono::steady_clock::now();
        uint8_t scratch[256];
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 10000) <= 0) {
                problem("the client kept the connection open");
                break;
            }
            if (::recv(fd, scratch, sizeof(scratch), 0) <= 0) break;
        }
        request.closedAfterMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered).count());
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }

    Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::string> problems_;
};

// A port on 127.0.0.1 where nothing listens.
inline int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace agent
}  // namespace test
}  // namespace kelvo
