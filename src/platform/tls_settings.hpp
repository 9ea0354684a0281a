// Where the certificates of a TLS line (tls://, rfc2217+tls://) come from:
// a per-host entry of the ports file ($XDG_CONFIG_HOME/qd6/ports, else
// ~/.config/qd6/ports), or the files qd6tool was given on its command line,
// which hold for every TLS line of that run. An entry is one line:
//
//   host depot.example ca=depot-ca.crt cert=bench1.crt key=bench1.key
//
// ca=FILE          the CA the server's certificate must come from
// server-cert=FILE or: the server's own certificate, the only one taken
// cert=FILE        this workstation's certificate, shown to the server ...
// key=FILE         ... and its key, which others may not read
//
// A file name without a leading / is taken from the ports file's folder;
// ~/ is the home folder. Only the names of the files are kept here: the key
// itself is read when a line opens, and never shown.
#pragma once
#include <string>
#include <vector>

struct x509_st;  // OpenSSL's X509

namespace platform {

struct TlsFiles {
    std::string ca;
    std::string server_cert;
    std::string cert;
    std::string key;
    // Where they were set, for messages: "FILE:LINE" or "the command line".
    std::string origin;
};

// The ports file's path, or "" when there is no home folder to hold it.
std::string ports_file_path();

// True for a ports file line that is a host entry (its first word "host").
bool is_tls_host_entry(const std::string& first_word);

// The host entry for `host` in the ports file `path` (host names compared
// without regard to case), in `out`; no entry leaves `out` empty. False with
// `error` ("FILE:LINE: ...") when that entry is wrong.
bool tls_files_from(const std::string& path, const std::string& host, TlsFiles& out, std::string& error);

// Every host entry's problems in `path`, one "FILE:LINE: ..." each.
std::vector<std::string> tls_host_entry_problems(const std::string& path);

// Files that replace the ports file's for every host, from qd6tool's
// command line: each one given replaces its kind (a CA also replaces a
// pinned server certificate). Set before any line opens.
void set_tls_files_given(const TlsFiles& given);

// The files for a TLS line to `host`: the ports file's entry with the
// command line's over it. False with `error` when the entry is wrong.
bool tls_files_for(const std::string& host, TlsFiles& out, std::string& error);

// A certificate file at a glance, for `qd6tool ports`.
struct CertificateSummary {
    std::string subject;  // "CN=depot-ser2net"
    std::string expires;  // "2027-12-25"
    bool expired = false;
};
// False with `error` when `path` holds no certificate.
bool summarize_certificate(const std::string& path, CertificateSummary& out, std::string& error);
// The subject as "CN=...,O=..." and the last day of validity as YYYY-MM-DD.
std::string certificate_subject(const x509_st* cert);
std::string certificate_expiry(const x509_st* cert);

}  // namespace platform
