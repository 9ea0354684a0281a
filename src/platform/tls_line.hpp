// TLS on a network line's connected socket, as ser2net's ssl accepter
// speaks it: TLS 1.2 or later, the server's certificate checked against a
// CA file (or the one certificate pinned for the host, or else the system's
// CAs) and its name against the host of the line; this side's certificate
// and key shown when set. Reads and writes go as recv() and send() would
// go on the bare socket, so the line above keeps its loops.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "platform/tls_settings.hpp"

struct ssl_st;
struct ssl_ctx_st;
struct x509_st;

namespace platform {

class TlsSession {
public:
    // How long the server may take to let a certificate in once the
    // handshake is done: ser2net closes a refused client's connection at
    // once; an accepted one gets its session tickets just as quickly.
    static constexpr uint32_t VERDICT_TIMEOUT_MS = 1000;

    TlsSession() = default;
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The handshake on the connected, non-blocking socket `fd` to `host`,
    // ended by `deadline_ms` (monotonic). False with `error` set to the text
    // after the line's name: which check refused the server, or that the
    // server refused this side.
    bool start(int fd, const std::string& host, const TlsFiles& files, uint64_t deadline_ms, std::string& error);
    // As recv() and send() with MSG_DONTWAIT: >0 bytes, 0 the server closed
    // (recv), -1 with errno EAGAIN when the socket must be waited for, or
    // another errno when the connection failed.
    ssize_t receive(uint8_t* buf, size_t n);
    ssize_t send(const uint8_t* data, size_t n);
    // Data already decrypted and waiting, which poll() cannot see.
    bool has_buffered_data() const;
    // "TLSv1.3, server CN=..." for the trace.
    std::string summary() const;
    // When the server asked for this side's certificate and has sent no data
    // since: its connection closing is its refusal, and this the text for it;
    // "" otherwise.
    std::string refusal_if_unjudged() const;
    // The reason the last failed receive or send gave, "" for none.
    const std::string& failure() const { return failure_; }
    // Says goodbye (close_notify) and frees the session; the socket stays.
    void end();

private:
    bool set_up(const std::string& host, const TlsFiles& files, std::string& error);
    bool handshake(int fd, uint64_t deadline_ms, std::string& error);
    bool await_verdict(int fd, uint64_t deadline_ms, std::string& error);
    std::string handshake_failure(int ssl_error) const;
    std::string server_refusal(long verify_result) const;
    std::string refused_by_server() const;
    ssize_t result_of(int r, const char* what);

    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
    TlsFiles files_;
    std::string host_;
    std::string failure_;
    x509_st* pin_ = nullptr;  // the server's certificate given, when pinned
    bool pinned_ = false;
    bool unjudged_ = false;

public:
    // Set from OpenSSL's callbacks (file-local functions of the session's
    // own source).
    bool asked_for_certificate_ = false;
    bool got_ticket_ = false;
};

}  // namespace platform
