/*
 * Opens, writes and reads one TCP connection and wraps it in the component objects that a service
 * sends through. Link resolves the host, tries each resolved address with a bounded non-blocking
 * connect, and then keeps a blocking socket. Writes go through writeAll under a mutex with their
 * own deadline, while readFully serves the single reader that pulls frames. Transporter builds one
 * message at a time: beginMessage starts an in-memory body, getOutputStream lets the caller fill
 * it, and send puts an 8-byte little-endian header of id and length in front and hands the frame
 * to the shared Link. PeerService only holds a transporter with the host and port it was made for.
 */
#include "connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace vob {
namespace detail {

using cpp::io::IOException;
using cpp::lang::String;

namespace {

String errorText(int error) { return String::fromUtf8(std::strerror(error)); }

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll: -1 (no limit) when there is
// no deadline, 0 when it has passed.
int remainingMs(bool limited, Clock::time_point deadline) {
    if (!limited) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamping to 0 makes poll return at once when the deadline has passed, so a late wakeup ends
    // as a timeout instead of waiting again.
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Connects one socket to `address`; returns the descriptor or -1 with errno set.
int connectOne(const addrinfo* address, int32_t timeout) {
    // The socket is non-blocking only so that the connect wait can be bounded by poll.
    // SOCK_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address->ai_protocol);
    if (fd < 0) return -1;
    int error = 0;
    if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
        error = errno;
        // EINPROGRESS means the connect goes on in the background. Any other errno is final and
        // falls through to the close below.
        if (error == EINPROGRESS) {
            // With timeout 5000 the deadline is now plus 5 s, and a poll interrupted after 2 s
            // retries with about 3000 ms left. With 0 or a negative timeout, poll waits with -1.
            const bool limited = timeout > 0;
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
            pollfd pending{fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&pending, 1, remainingMs(limited, deadline));
            } while (ready < 0 && errno == EINTR);
            if (ready < 0) {
                error = errno;
            } else if (ready == 0) {
                error = ETIMEDOUT;
            } else {
                // Writability alone does not mean success: SO_ERROR holds the outcome of the
                // connect, and it is 0 only when the connect succeeded.
                socklen_t length = sizeof(error);
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            }
        }
    }
    // Clearing O_NONBLOCK lets readFully block in recv. writeAll instead asks for a non-blocking
    // send on each call with MSG_DONTWAIT.
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error != 0) {
        ::close(fd);
        // errno is set again after close, which may change it, so the caller's `error = errno`
        // sees the connect failure.
        errno = error;
        return -1;
    }
    // Disables Nagle's algorithm so that small frames leave at once instead of waiting to be
    // merged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void appendLittleEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

Link::Link(const String& host, int32_t port, int32_t timeout) : host_(host), port_(port) {
    if (port < 1 || port > 65535) {
        throw IOException(String::format(u"Cannot connect to %s:%d: the port is out of range.", host, port));
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(host.toUtf8().c_str(), service.c_str(), &hints, &addresses);
    if (status != 0) {
        throw IOException(String::format(u"Cannot connect to %s:%d: %s", host, port,
                                         String::fromUtf8(::gai_strerror(status))));
    }
    int error = 0;
    // Tries each address that getaddrinfo returned, in order, and stops as soon as fd_ is not
    // negative. Only the errno of the last failed address reaches the message.
    for (const addrinfo* address = addresses; address != nullptr && fd_ < 0; address = address->ai_next) {
        fd_ = connectOne(address, timeout);
        if (fd_ < 0) error = errno;
    }
    ::freeaddrinfo(addresses);
    if (fd_ < 0) {
        throw IOException(String::format(u"Cannot connect to %s:%d: %s", host, port, errorText(error)));
    }
}

Link::~Link() {
    if (fd_ >= 0) ::close(fd_);
}

// The descriptor stays open, so a reader still inside recv sees end of stream rather than a reused
// descriptor. Only the destructor closes it.
void Link::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

void Link::writeAll(const std::vector<uint8_t>& bytes, int32_t timeout) {
    // The mutex keeps frames from concurrent senders from interleaving on the socket.
    std::lock_guard<std::mutex> lock(writeMutex_);
    const bool limited = timeout > 0;
    // One deadline covers the whole frame, not each partial send.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        // MSG_DONTWAIT makes a full send buffer return EAGAIN, so the wait is bounded by the poll
        // below.
        const ssize_t sent = ::send(fd_, bytes.data() + written, bytes.size() - written,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            written += static_cast<std::size_t>(sent);
            continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            throw IOException(String::format(u"Sending to %s:%d failed: %s", host_, port_, errorText(error)));
        }
        // After room appears, or after an EINTR from poll, the loop retries the send with the
        // bytes still unwritten.
        pollfd room{fd_, POLLOUT, 0};
        const int ready = ::poll(&room, 1, remainingMs(limited, deadline));
        // poll returns 0 only for a limited wait whose deadline passed, because an unlimited wait
        // uses -1.
        if (ready == 0) {
            throw IOException(String::format(u"Sending to %s:%d failed: no room within %d ms.", host_,
                                             port_, timeout));
        }
        if (ready < 0 && errno != EINTR) {
            throw IOException(String::format(u"Sending to %s:%d failed: %s", host_, port_, errorText(errno)));
        }
    }
}

Link::ReadResult Link::readFully(uint8_t* buffer, std::size_t size, String& text) {
    std::size_t done = 0;
    while (done < size) {
        // recv may return fewer bytes than asked; the loop advances `done` and retries on EINTR.
        const ssize_t got = ::recv(fd_, buffer + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            // For size 8, a peer that closes after 3 bytes gives TRUNCATED, and one that closes
            // before any byte gives CLOSED.
            return done == 0 ? ReadResult::CLOSED : ReadResult::TRUNCATED;
        } else if (errno != EINTR) {
            text = errorText(errno);
            return ReadResult::FAILED;
        }
    }
    return ReadResult::COMPLETE;
}

Transporter::Transporter(std::shared_ptr<Link> link, int32_t maxBody)
    : link_(std::move(link)), maxBody_(maxBody) {}

nsresult Transporter::QueryInterface(const nsIID& iid, void** result) {
    // Each entry pairs an identifier with where that interface lies in this object; the null entry
    // ends the search.
    const QITableEntry table[] = {
        {&NS_GET_IID(tqITransporter), NS_InterfaceOffset<tqITransporter>(this)},
        {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
        {nullptr, 0},
    };
    return NS_TableDrivenQI(this, iid, result, table);
}

// The count starts at 0, so the first owner's AddRef makes it 1.
nsrefcnt Transporter::AddRef() { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }

nsrefcnt Transporter::Release() {
    const PRInt32 count = PR_AtomicDecrement(&refCount_);
    // The destructor is private, so only this path deletes the object, once the last reference is
    // gone.
    if (count == 0) delete this;
    return static_cast<nsrefcnt>(count);
}

void Transporter::beginMessage(uint32_t msgId) {
    // A new beginMessage discards any body that was begun but not sent.
    body_ = std::make_unique<cpp::io::ByteArrayOutputStream>();
    msgId_ = msgId;
}

cpp::io::DataOutputStream* Transporter::getOutputStream() {
    if (!body_) {
        throw cpp::lang::InvalidOperationException(String(u"No message has been begun on the transporter."));
    }
    return body_.get();
}

int32_t Transporter::send(int32_t timeout, int32_t /*flags: reserved*/) {
    if (!body_) {
        throw cpp::lang::InvalidOperationException(String(u"No message has been begun on the transporter."));
    }
    // Moving body_ out first consumes the message whether send succeeds or throws, so the next
    // message needs beginMessage again.
    const std::unique_ptr<cpp::io::ByteArrayOutputStream> body = std::move(body_);
    const std::vector<uint8_t>& bytes = body->getBytes();
    // With maxBody_ 1048576, a body of 1048577 bytes throws before anything is written.
    if (bytes.size() > static_cast<std::size_t>(maxBody_)) {
        throw IOException(String::format(
            u"Message %u to %s:%d not sent: its body of %u bytes exceeds the limit of %d bytes.", msgId_,
            link_->host(), link_->port(), bytes.size(), maxBody_));
    }
    std::vector<uint8_t> frame;
    frame.reserve(kFrameHeaderSize + bytes.size());
    appendLittleEndian(frame, msgId_);
    appendLittleEndian(frame, static_cast<uint32_t>(bytes.size()));
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    link_->writeAll(frame, timeout);
    // The count includes the header: a 10-byte body returns 18.
    return static_cast<int32_t>(frame.size());
}

PeerService::PeerService(tqITransporter* transporter, const String& host, int32_t port)
    : transporter_(transporter), host_(host), port_(port) {}

nsresult PeerService::QueryInterface(const nsIID& iid, void** result) {
    const QITableEntry table[] = {
        {&NS_GET_IID(tqIPeerService), NS_InterfaceOffset<tqIPeerService>(this)},
        {&NS_GET_IID(nsISupports), NS_InterfaceOffset<nsISupports>(this)},
        {nullptr, 0},
    };
    return NS_TableDrivenQI(this, iid, result, table);
}

nsrefcnt PeerService::AddRef() { return static_cast<nsrefcnt>(PR_AtomicIncrement(&refCount_)); }

nsrefcnt PeerService::Release() {
    const PRInt32 count = PR_AtomicDecrement(&refCount_);
    if (count == 0) delete this;
    return static_cast<nsrefcnt>(count);
}

already_AddRefed<tqITransporter> PeerService::getTransporter() {
    // Copying into nsCOMPtr adds the caller's reference, and forget hands it over without
    // releasing it.
    nsCOMPtr<tqITransporter> transporter(transporter_);
    return transporter.forget();
}

}  // namespace detail
}  // namespace vob
