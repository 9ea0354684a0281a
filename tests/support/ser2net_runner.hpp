// A real ser2net in front of a device, for the tests and the benchmarks: run
// in the foreground with a configuration of its own in a temporary
// directory, serving the device on a free port of 127.0.0.1 only.
#pragma once
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace ser2net_runner {

// The ser2net program (/usr/sbin/ser2net or on PATH); "" when not installed.
std::string ser2net_program();

// ser2net's own TLS in front of the line (its ssl accepter): its certificate
// and key; with an authdir, a client certificate is asked for and must be in
// AUTHDIR/USER/allowed_certs, USER being the certificate's common name.
struct TlsServe {
    std::string cert;
    std::string key;
    std::string authdir;
};

class Ser2net {
public:
    Ser2net() = default;
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Serves `device` raw (tcp://) or with RFC 2217 (rfc2217://), on `port`
    // or, for 0, a free one, and waits until it listens. False with `error`
    // set when it does not start.
    bool start(const std::string& device, bool rfc2217, std::string& error, uint16_t port = 0);
    // The same inside TLS (tls://, rfc2217+tls://).
    bool start_tls(const std::string& device, bool rfc2217, const TlsServe& tls, std::string& error, uint16_t port = 0);
    // Ends it (SIGTERM) and waits for it: its connections close.
    void stop();
    uint16_t port() const { return port_; }
    // The line's name for QD6_COM1: tcp://127.0.0.1:PORT, rfc2217://...,
    // tls://... or rfc2217+tls://...
    std::string url() const;

private:
    bool start_once(const std::string& device, uint16_t port, std::string& error);
    std::string log_text() const;

    pid_t pid_ = -1;
    bool rfc2217_ = false;
    TlsServe tls_;  // cert "" for none
    uint16_t port_ = 0;
    std::string dir_;
};

}  // namespace ser2net_runner
