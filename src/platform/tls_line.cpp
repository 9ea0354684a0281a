/*
 * Runs the client side of TLS over a socket that is already connected. start() builds the OpenSSL
 * objects, shakes hands before a deadline and, if a TLS 1.3 server asked for a certificate, waits
 * for a sign that it was accepted. From then on receive() and send() answer like recv() and
 * send(), errno included. OpenSSL's callbacks find the session through the SSL's app data and
 * leave flags on it, which later steps and the error texts read. end() frees it all and start()
 * calls it first, so a session can be used again; the socket itself is left for the caller to
 * close.
 */
#include "platform/tls_line.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/clock.hpp"

namespace platform {

namespace {

// A key file is a few kilobytes; anything far larger is not one.
constexpr size_t KEY_FILE_MAX = 64 * 1024;

// Time left in the form poll() takes: deadline 5000 at 4200 gives 800. The comparison comes first
// because the unsigned subtraction would wrap once the deadline is past.
int ms_left(uint64_t deadline) {
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Waits for `events` on `fd` until `deadline`: false when the time ran out.
bool wait_for(int fd, short events, uint64_t deadline) {
    // A signal restarts the wait with the time left worked out anew, so signals cannot stretch it.
    // Any other poll() error counts as ready: the TLS call that follows then meets the fault and
    // reports it.
    for (;;) {
        struct pollfd p {fd, events, 0};
        int r = poll(&p, 1, ms_left(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r != 0;
    }
}

// ---- the socket below TLS: send() without SIGPIPE -----------------------------

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a
// connection the server dropped: this one sends with MSG_NOSIGNAL, so a
// dropped connection is a failed write, as on a plain network line.
int socket_write(BIO* b, const char* data, int n) {
    // SSL_get_error() reads these flags to tell "try again" from a failure, so a flag left by the
    // call before must not survive.
    BIO_clear_retry_flags(b);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    // MSG_DONTWAIT keeps this one call from blocking whatever mode the descriptor is in; the
    // waiting is done in wait_for(), under a deadline.
    ssize_t w = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(b);
    return static_cast<int>(w);
}

// The reading twin of socket_write(). At the peer's close recv() gives 0 with no retry flag set,
// which OpenSSL takes as the end of the stream.
int socket_read(BIO* b, char* buf, int n) {
    BIO_clear_retry_flags(b);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    ssize_t r = ::recv(fd, buf, static_cast<size_t>(n), MSG_DONTWAIT);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(b);
    return static_cast<int>(r);
}

// OpenSSL flushes its handshake messages through this call and gives up if the flush fails.
// Nothing is buffered here, so a flush succeeds at once; other commands answer 0.
long socket_ctrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

// OpenSSL refuses to read or write through a BIO not marked as initialised. The descriptor comes
// later, from handshake().
int socket_create(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

// One method table serves every session in the process and is not freed; call_once lets sessions
// start on several threads. If making it fails, it stays null and set_up() reports that.
BIO_METHOD* socket_method() {
    static std::once_flag once;
    static BIO_METHOD* method = nullptr;
    std::call_once(once, [] {
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qd6 socket");
        if (!method) return;
        BIO_meth_set_write(method, socket_write);
        BIO_meth_set_read(method, socket_read);
        BIO_meth_set_ctrl(method, socket_ctrl);
        BIO_meth_set_create(method, socket_create);
    });
    return method;
}

// ---- OpenSSL's callbacks ----------------------------------------------------

TlsSession* session_of(SSL* ssl) { return static_cast<TlsSession*>(SSL_get_app_data(ssl)); }

// A key with a passphrase is refused rather than asked about: there is no
// terminal to ask on below a screen, and OpenSSL's own prompt would write
// over it.
int no_passphrase(char*, int, int, void*) { return 0; }

// The server sent a session ticket: it let this side in.
int on_ticket(SSL* ssl, SSL_SESSION*) {
    if (TlsSession* s = session_of(ssl)) s->got_ticket_ = true;
    return 0;  // not kept
}

// The server asked for this side's certificate.
int on_certificate_request(SSL* ssl, void*) {
    if (TlsSession* s = session_of(ssl)) s->asked_for_certificate_ = true;
    return 1;
}

// The certificate a failed check was about, for the message.
int ex_index() {
    // The slot is registered once and shared by on_verify(), server_refusal() and end(), which
    // must all use the same index.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Returning `ok` unchanged means this callback only takes notes and never lets a bad certificate
// pass. It keeps the first certificate that failed, with a reference of its own because the store
// context does not outlive the check; end() drops that reference.
int on_verify(int ok, X509_STORE_CTX* store) {
    if (ok) return ok;
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (ssl && !SSL_get_ex_data(ssl, ex_index())) {
        X509* cert = X509_STORE_CTX_get_current_cert(store);
        if (cert && X509_up_ref(cert) == 1) SSL_set_ex_data(ssl, ex_index(), cert);
    }
    return ok;
}

// ---- files --------------------------------------------------------------------

std::string errno_text(const std::string& path) { return path + ": " + std::strerror(errno); }

// The caller owns the certificate returned. Null comes with `error` filled in, telling a file that
// cannot be opened from one that holds no PEM certificate.
X509* read_certificate(const std::string& path, std::string& error) {
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
    if (!file) {
        error = errno_text(path);
        return nullptr;
    }
    X509* cert = PEM_read_bio_X509(file.get(), nullptr, no_passphrase, nullptr);
    if (!cert) error = path + ": not a certificate (PEM)";
    return cert;
}

// The key file's text, refused as ssh refuses a key others may read.
bool read_key_text(const std::string& path, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno_text(path);
        return false;
    }
    // The checks look at the open descriptor, not the path again, so they hold for the very file
    // that is read below.
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = errno_text(path);
    } else if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(KEY_FILE_MAX)) {
        error = path + ": not a key file";
        ok = false;
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        // Any permission bit for group or others is enough: 0600 passes, while 0640 is refused and
        // shown as "mode 0640".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = path + ": others may read or change this key (mode " + mode + "): chmod 600 " + path;
        ok = false;
    }
    if (ok) {
        text.assign(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        // read() may return less than asked, so it is repeated until the size is reached or the
        // file ends; the resize then cuts the part not filled.
        while (got < text.size()) {
            ssize_t r = ::read(fd, &text[got], text.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        text.resize(got);
    }
    ::close(fd);
    return ok;
}

EVP_PKEY* read_private_key(const std::string& path, std::string& error) {
    std::string text;
    if (!read_key_text(path, text, error)) return nullptr;
    EVP_PKEY* key = nullptr;
    // The BIO reads `text` in place without copying, so `text` must outlive it. The cast to int
    // holds because read_key_text() refuses files above KEY_FILE_MAX.
    if (BIO* mem = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {
        key = PEM_read_bio_PrivateKey(mem, nullptr, no_passphrase, nullptr);
        BIO_free(mem);
    }
    // Both PEM forms of a protected key carry the word ENCRYPTED, in the BEGIN line or in a header
    // below it, so the text tells the two failures apart.
    if (!key)
        error = path + (text.find("ENCRYPTED") != std::string::npos
                            ? ": the key is protected by a passphrase, which qd6 does not ask for"
                            : ": not a private key (PEM)");
    // Wipes the key from memory before the string is released, and only after the search above has
    // used it.
    OPENSSL_cleanse(text.data(), text.size());
    return key;
}

// set_up() uses this to choose between checking the certificate's IP entries and its host names.
// The buffer has the size of the larger, IPv6, form.
bool is_address(const std::string& host) {
    unsigned char buf[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The names a certificate is for: its DNS and IP subject alternative names,
// else its common name.
std::string names_of(X509* cert) {
    std::string names;
    auto* alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    // Names are joined with commas, as in "a.example, b.example". Entries of another type, or an
    // address of neither 4 nor 16 bytes, leave `name` empty and are passed over.
    for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt); ++i) {
        const GENERAL_NAME* n = sk_GENERAL_NAME_value(alt, i);
        std::string name;
        if (n->type == GEN_DNS) {
            name.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(n->d.dNSName)),
                        static_cast<size_t>(ASN1_STRING_length(n->d.dNSName)));
        } else if (n->type == GEN_IPADD && (n->d.iPAddress->length == 4 || n->d.iPAddress->length == 16)) {
            char text[INET6_ADDRSTRLEN];
            const int family = n->d.iPAddress->length == 4 ? AF_INET : AF_INET6;
            if (inet_ntop(family, n->d.iPAddress->data, text, sizeof text)) name = text;
        }
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
    }
    GENERAL_NAMES_free(alt);
    // Without a usable alternative name the whole subject is given, in the form
    // certificate_subject() prints.
    return names.empty() ? certificate_subject(cert) : names;
}

// These codes all come down to no valid path from the server's certificate to one trusted here, so
// server_refusal() can give them one message.
bool is_chain_error(long v) {
    return v == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || v == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           v == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || v == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
           v == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE || v == X509_V_ERR_CERT_UNTRUSTED ||
           v == X509_V_ERR_CERT_SIGNATURE_FAILURE || v == X509_V_ERR_CERT_REJECTED;
}

// What a server that is no TLS server makes OpenSSL say.
bool is_not_tls(unsigned long e) {
    // Reason numbers are unique only within one OpenSSL library, so the library is compared before
    // the reason.
    if (ERR_GET_LIB(e) != ERR_LIB_SSL) return false;
    const int r = ERR_GET_REASON(e);
    return r == SSL_R_WRONG_VERSION_NUMBER || r == SSL_R_PACKET_LENGTH_TOO_LONG || r == SSL_R_UNKNOWN_PROTOCOL ||
           r == SSL_R_RECORD_LENGTH_MISMATCH || r == SSL_R_UNEXPECTED_EOF_WHILE_READING ||
           r == SSL_R_UNEXPECTED_MESSAGE || r == SSL_R_UNEXPECTED_RECORD || r == SSL_R_HTTP_REQUEST;
}

std::string reason_text(unsigned long e) {
    const char* r = ERR_reason_error_string(e);
    return r ? r : "error " + std::to_string(ERR_GET_REASON(e));
}

}  // namespace

TlsSession::~TlsSession() { end(); }

bool TlsSession::start(int fd, const std::string& host, const TlsFiles& files, uint64_t deadline_ms,
                       std::string& error) {
    // Clears what an earlier start left, whether it succeeded or not. The host and files are kept
    // because messages and summary() need them after set_up() is done. A step that fails skips the
    // rest and leaves its objects for end().
    end();
    host_ = host;
    files_ = files;
    return set_up(host, files, error) && handshake(fd, deadline_ms, error) && await_verdict(fd, deadline_ms, error);
}

bool TlsSession::set_up(const std::string& host, const TlsFiles& files, std::string& error) {
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    BIO_METHOD* method = socket_method();
    if (!ctx_ || !method) {
        error = "TLS cannot be set up";
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // Partial writes let SSL_write() return after sending part of the data, as send() may. The
    // moving buffer lets a caller repeat a write that would have blocked from another address,
    // provided the data is the same.
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_default_passwd_cb(ctx_, no_passphrase);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, on_verify);
    // OpenSSL calls on_ticket() on the client side only with client caching switched on. The
    // sessions are not wanted, hence no internal store.
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx_, on_ticket);

    // The server's certificate: from the CA given, or the very one given
    // (trusted as it stands, without a CA above it), or from a CA this
    // system trusts.
    X509_STORE* store = SSL_CTX_get_cert_store(ctx_);
    const std::string& anchor = !files.ca.empty() ? files.ca : files.server_cert;
    // A CA file wins if both are given: the server certificate is then not used as an anchor and
    // not compared after the handshake.
    pinned_ = files.ca.empty() && !files.server_cert.empty();
    if (anchor.empty()) {
        SSL_CTX_set_default_verify_paths(ctx_);
    } else {
        X509* cert = read_certificate(anchor, error);
        if (!cert) return false;
        if (pinned_) {
            // The store takes a reference of its own, so this one can pass to `pin_` for the
            // comparison in handshake(); end() frees it.
            X509_STORE_add_cert(store, cert);
            pin_ = cert;
        } else {
            X509_free(cert);
            // Every certificate of a CA file, not only the first.
            if (SSL_CTX_load_verify_locations(ctx_, anchor.c_str(), nullptr) != 1) {
                error = anchor + ": " + reason_text(ERR_peek_error());
                return false;
            }
        }
    }
    // Lets a certificate in the store end the chain even if it is not self-signed. Without it a
    // pinned certificate issued by some CA would fail for want of that CA.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);

    if (!files.cert.empty()) {
        // Read once only to get a clear message about a missing or malformed file; the chain is
        // loaded from the file again below.
        X509* probe = read_certificate(files.cert, error);
        if (!probe) return false;
        X509_free(probe);
        if (SSL_CTX_use_certificate_chain_file(ctx_, files.cert.c_str()) != 1) {
            error = files.cert + ": " + reason_text(ERR_peek_error());
            return false;
        }
        EVP_PKEY* key = read_private_key(files.key, error);
        if (!key) return false;
        const bool used = SSL_CTX_use_PrivateKey(ctx_, key) == 1 && SSL_CTX_check_private_key(ctx_) == 1;
        // The context holds its own reference once it accepts the key, so this one is dropped on
        // either outcome.
        EVP_PKEY_free(key);
        if (!used) {
            error = files.key + ": not the key of the certificate " + files.cert;
            return false;
        }
    }

    ssl_ = SSL_new(ctx_);
    BIO* bio = BIO_new(method);
    if (!ssl_ || !bio) {
        BIO_free(bio);
        error = "TLS cannot be set up";
        return false;
    }
    // The callbacks look the session up here, so it must be set before the handshake starts.
    SSL_set_app_data(ssl_, this);
    SSL_set_cert_cb(ssl_, on_certificate_request, nullptr);
    // From here the SSL owns the BIO, which serves both directions, and SSL_free() releases it.
    SSL_set_bio(ssl_, bio, bio);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // "*.example.org" may still match, but a wildcard within a label, such as "w*.example.org",
    // does not.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is matched against the certificate's IP entries. A name is matched as a host name
    // and also sent to the server, so that one serving several names can pick its certificate;
    // that field does not carry addresses.
    if (is_address(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set1_host(ssl_, host.c_str());
        SSL_set_tlsext_host_name(ssl_, host.c_str());
    }
    return true;
}

bool TlsSession::handshake(int fd, uint64_t deadline_ms, std::string& error) {
    BIO_set_data(SSL_get_rbio(ssl_), reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    for (;;) {
        // SSL_get_error() consults the error queue, and handshake_failure() reads both the queue
        // and errno, so leftovers would produce a wrong reason.
        ERR_clear_error();
        errno = 0;
        const int r = SSL_connect(ssl_);
        if (r == 1) break;
        const int e = SSL_get_error(ssl_, r);
        // Zero means OpenSSL is not waiting for the socket, so the handshake has truly failed.
        // With events set, reaching the second test means the deadline passed.
        const short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (events && wait_for(fd, events, deadline_ms)) continue;
        if (events) {
            error = "not a TLS server: no answer to the TLS handshake";
            return false;
        }
        error = handshake_failure(e);
        return false;
    }
    // The chain check alone would also accept a certificate issued by the pinned one, so the
    // peer's must be identical to it.
    if (pinned_) {
        X509* peer = SSL_get1_peer_certificate(ssl_);
        const bool same = peer && X509_cmp(peer, pin_) == 0;
        X509_free(peer);
        if (!same) {
            error = "server certificate refused: not the certificate expected (" + files_.server_cert + ")";
            return false;
        }
    }
    return true;
}

// The order goes from the surest cause to the vaguest. A failed check of the server's certificate
// comes first, since OpenSSL also reports it as a plain SSL error; after a certificate request, a
// failure is read as the server's refusal.
std::string TlsSession::handshake_failure(int e) const {
    const long v = SSL_get_verify_result(ssl_);
    if (v != X509_V_OK) return server_refusal(v);
    if (asked_for_certificate_) return refused_by_server();
    const unsigned long first = ERR_peek_error();
    if (e == SSL_ERROR_SSL && is_not_tls(first)) return "not a TLS server (" + reason_text(first) + ")";
    if (e == SSL_ERROR_SSL) return "the TLS handshake failed: " + reason_text(first);
    if (e == SSL_ERROR_SYSCALL && errno != 0) return std::string("the TLS handshake failed: ") + std::strerror(errno);
    return "not a TLS server (it closed the connection at the TLS handshake)";
}

// `cert` is what on_verify() kept and may be null, so the messages that name it have a wording
// without it.
std::string TlsSession::server_refusal(long v) const {
    X509* cert = static_cast<X509*>(SSL_get_ex_data(ssl_, ex_index()));
    const std::string prefix = "server certificate refused: ";
    if (v == X509_V_ERR_HOSTNAME_MISMATCH || v == X509_V_ERR_IP_ADDRESS_MISMATCH)
        return prefix + "name mismatch (it is for " + (cert ? names_of(cert) : "another name") + ", not " + host_ + ")";
    if (v == X509_V_ERR_CERT_HAS_EXPIRED)
        return prefix + "expired" + (cert ? " on " + certificate_expiry(cert) + " (" + certificate_subject(cert) + ")" : "");
    if (v == X509_V_ERR_CERT_NOT_YET_VALID) return prefix + "not valid yet (the clocks may differ)";
    if (is_chain_error(v)) {
        if (pinned_) return prefix + "not the certificate expected (" + files_.server_cert + ")";
        const std::string whose = cert ? certificate_subject(cert) + " is" : "it is";
        return prefix + "unknown issuer (" + whose + " not from " +
               (files_.ca.empty() ? std::string("a CA this system trusts") : "the CA of " + files_.ca) + ")";
    }
    return prefix + X509_verify_cert_error_string(v);
}

std::string TlsSession::refused_by_server() const {
    if (files_.cert.empty())
        return "the server asks for a client certificate: none is set for " + host_;
    return "the server refused this certificate (" + files_.cert + ")";
}

bool TlsSession::await_verdict(int fd, uint64_t, std::string& error) {
    // Under TLS 1.2 the server has judged this side's certificate before its
    // handshake ends; under TLS 1.3 it judges after: wait for its word.
    // A server's session tickets let a certificate in; without one to show,
    // only its data or the time-out does (ser2net closes at once).
    // Until the server's word, its closing the connection is its refusal.
    unjudged_ = asked_for_certificate_ && SSL_version(ssl_) >= TLS1_3_VERSION;
    if (!unjudged_) return true;
    const bool ticket_will_do = !files_.cert.empty();
    const uint64_t deadline = monotonic_ms() + VERDICT_TIMEOUT_MS;
    for (;;) {
        uint8_t b = 0;
        ERR_clear_error();
        // Peeking makes OpenSSL process incoming records, which is how on_ticket() gets called,
        // yet leaves a data byte in place for receive().
        const int r = SSL_peek(ssl_, &b, 1);
        if (r > 0 || (got_ticket_ && ticket_will_do)) {
            unjudged_ = false;
            return true;
        }
        const int e = SSL_get_error(ssl_, r);
        const short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        // Neither readable nor writable is wanted: the server closed or sent an alert, which falls
        // through to the refusal.
        if (!events) break;
        // No word in time: a server that sends no tickets; taken as in, and
        // a close before its first data still read as its refusal.
        if (!wait_for(fd, events, deadline)) return true;
    }
    error = refused_by_server();
    return false;
}

// Turns OpenSSL's answer into that of recv() or send(): a count, 0 for a close when receiving, or
// -1 with errno. It must directly follow the SSL call, with the error queue and errno cleared
// before that call.
ssize_t TlsSession::result_of(int r, const char* what) {
    if (r > 0) return r;
    const int e = SSL_get_error(ssl_, r);
    // Either direction becomes EAGAIN, since a TLS read may need to write first and the reverse.
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    const unsigned long first = ERR_peek_error();
    // The server closed, with or without saying goodbye first.
    if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0) ||
        (ERR_GET_LIB(first) == ERR_LIB_SSL && ERR_GET_REASON(first) == SSL_R_UNEXPECTED_EOF_WHILE_READING)) {
        // A close is no failure to explain, so the text is emptied. A reader sees 0, a writer
        // EPIPE.
        failure_.clear();
        if (std::strcmp(what, "recv") == 0) return 0;
        errno = EPIPE;
        return -1;
    }
    if (e == SSL_ERROR_SYSCALL) {
        failure_ = std::strerror(errno);
        return -1;
    }
    // A TLS error sets no errno of its own, so EPROTO stands in and the reason goes to `failure_`.
    failure_ = reason_text(first);
    errno = EPROTO;
    return -1;
}

ssize_t TlsSession::receive(uint8_t* buf, size_t n) {
    if (!ssl_) return 0;
    ERR_clear_error();
    errno = 0;
    const ssize_t r = result_of(SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(n, INT_MAX))), "recv");
    // Data from the server means it let this side in, so a later close is an ordinary one.
    if (r > 0) unjudged_ = false;
    return r;
}

std::string TlsSession::refusal_if_unjudged() const { return unjudged_ ? refused_by_server() : ""; }

ssize_t TlsSession::send(const uint8_t* data, size_t n) {
    if (!ssl_) {
        errno = EPIPE;
        return -1;
    }
    // SSL_write() is not called with nothing to send, as its zero result would be read as an
    // error.
    if (n == 0) return 0;
    ERR_clear_error();
    errno = 0;
    return result_of(SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(n, INT_MAX))), "send");
}

// Decrypted bytes wait inside OpenSSL, where poll() on the socket cannot see them; a caller that
// polls must ask here first.
bool TlsSession::has_buffered_data() const { return ssl_ && SSL_pending(ssl_) > 0; }

// Gives, for example, "TLSv1.3, server CN=a.example until 2030-01-09, no client certificate". The
// peer certificate comes with a reference, which is freed here.
std::string TlsSession::summary() const {
    if (!ssl_) return "";
    std::string s = SSL_get_version(ssl_);
    X509* peer = SSL_get1_peer_certificate(ssl_);
    if (peer) s += ", server " + certificate_subject(peer) + " until " + certificate_expiry(peer);
    X509_free(peer);
    s += files_.cert.empty() ? ", no client certificate" : ", client certificate " + files_.cert;
    return s;
}

void TlsSession::end() {
    if (ssl_) {
        // One close_notify, without waiting for the server's.
        ERR_clear_error();
        // The goodbye is written to the socket, so the descriptor must still be open when end()
        // runs. It is skipped if the handshake never finished, where OpenSSL treats a shutdown as
        // an error.
        if (SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
        // The slot has no free function, so the certificate kept by on_verify() is released by
        // hand while the SSL can still be asked for it.
        if (X509* cert = static_cast<X509*>(SSL_get_ex_data(ssl_, ex_index()))) X509_free(cert);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    // These free functions accept null and the pointers are reset, so end() may run twice, as when
    // the destructor follows it.
    X509_free(pin_);
    pin_ = nullptr;
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    // Flags from this connection would otherwise colour the next one's verdict and messages.
    asked_for_certificate_ = false;
    got_ticket_ = false;
    unjudged_ = false;
    ERR_clear_error();
}

}  // namespace platform
