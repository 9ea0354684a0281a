// TLS lines on Windows: not there yet. A tls:// or rfc2217+tls:// line is
// refused when it opens (network_line.cpp), and `qd6tool ports` names a TLS
// line's files without reading its certificates. The host entries of the
// ports file are read as on POSIX (tls_settings.cpp).
#include "platform/tls_line.hpp"
#include "platform/tls_settings.hpp"
#include "platform/win32/tls_unavailable.hpp"

namespace platform {

TlsSession::~TlsSession() = default;

bool summarize_certificate(const std::string& path, CertificateSummary& out, std::string& error) {
    out = {};
    error = path + ": not read (" + win32::TLS_UNAVAILABLE + ")";
    return false;
}

std::string certificate_subject(const x509_st*) { return ""; }
std::string certificate_expiry(const x509_st*) { return ""; }

}  // namespace platform
