// Inside vob: one TCP connection to a peer, its transporter and the peer
// service object that hands the transporter out.
//
// Frame on the wire: message id (uint32), body length (int32), both
// little-endian, then the body as written with the corra data streams.
#pragma once

#include <pratom.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "corra/io.h"
#include "corra/string.h"
#include "vob/vob.h"

namespace vob {
namespace detail {

constexpr std::size_t kFrameHeaderSize = 8;
// The body limit of services that state none (not tqIAgentService).
constexpr int32_t kDefaultMaxBody = 1048576;

// An open socket. The descriptor is closed only when the last owner lets go,
// so it is never reused while a reader or a transporter may still touch it.
class Link {
public:
    // Connects to host:port within `timeout` ms (0 or negative: no limit of
    // our own). Raises cpp::io::IOException naming host and port.
    Link(const cpp::lang::String& host, int32_t port, int32_t timeout);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Writes all bytes, waiting at most `timeout` ms (0 or negative: no
    // limit) for room. Raises IOException. Writers are serialised.
    void writeAll(const std::vector<uint8_t>& bytes, int32_t timeout);

    enum class ReadResult { COMPLETE, CLOSED, TRUNCATED, FAILED };
    // Reads exactly `size` bytes. CLOSED: the peer ended the connection
    // before the first byte; TRUNCATED: after some but not all; FAILED: a
    // socket error (errorText tells which).
    ReadResult readFully(uint8_t* buffer, std::size_t size, cpp::lang::String& errorText);

    // Ends both directions: a blocked read returns, further writes fail.
    void shutdown();

    const cpp::lang::String& host() const { return host_; }
    int32_t port() const { return port_; }

private:
    int fd_ = -1;
    cpp::lang::String host_;
    int32_t port_;
    std::mutex writeMutex_;
};

class Transporter final : public tqITransporter {
public:
    Transporter(std::shared_ptr<Link> link, int32_t maxBody);

    nsresult QueryInterface(const nsIID& iid, void** result) override;
    nsrefcnt AddRef() override;
    nsrefcnt Release() override;

    void beginMessage(uint32_t msgId) override;
    cpp::io::DataOutputStream* getOutputStream() override;
    int32_t send(int32_t timeout, int32_t flags) override;

private:
    ~Transporter() = default;

    PRInt32 refCount_ = 0;
    std::shared_ptr<Link> link_;
    int32_t maxBody_;
    uint32_t msgId_ = 0;
    std::unique_ptr<cpp::io::ByteArrayOutputStream> body_;
};

class PeerService final : public tqIPeerService {
public:
    explicit PeerService(tqITransporter* transporter, const cpp::lang::String& host, int32_t port);

    nsresult QueryInterface(const nsIID& iid, void** result) override;
    nsrefcnt AddRef() override;
    nsrefcnt Release() override;

    already_AddRefed<tqITransporter> getTransporter() override;
    cpp::lang::String getHost() override { return host_; }
    int32_t getPort() override { return port_; }

private:
    ~PeerService() = default;

    PRInt32 refCount_ = 0;
    nsCOMPtr<tqITransporter> transporter_;
    cpp::lang::String host_;
    int32_t port_;
};

}  // namespace detail
}  // namespace vob
