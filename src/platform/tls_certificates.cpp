// Certificate files at a glance, read with OpenSSL.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/tls_settings.hpp"

namespace platform {

namespace {

// Certificates need none; a prompt on the terminal would write over a screen.
int no_passphrase(char*, int, int, void*) { return 0; }

std::string text_of(BIO* bio) {
    char* data = nullptr;
    // The BIO keeps ownership of `data`, so the text is copied out before the caller's BIO is
    // freed.
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : "";
}

}  // namespace

std::string certificate_subject(const x509_st* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio) return "";
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
    return text_of(bio.get());
}

// ASN1_TIME_to_tm gives UTC, with years counted from 1900 and months from 0: tm_year 130, tm_mon
// 0, tm_mday 9 becomes 2030-01-09. A date it cannot read gives an empty string.
std::string certificate_expiry(const x509_st* cert) {
    struct tm t {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) != 1) return "";
    char day[40];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return day;
}

// `out` is cleared first, so a failed call leaves no stale summary, and `error` is written only on
// failure. Only the file's first certificate is read; nothing here checks who issued it.
bool summarize_certificate(const std::string& path, CertificateSummary& out, std::string& error) {
    out = {};
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(file.get(), nullptr, no_passphrase, nullptr),
                                                     X509_free);
    if (!cert) {
        error = path + ": not a certificate (PEM)";
        return false;
    }
    out.subject = certificate_subject(cert.get());
    out.expires = certificate_expiry(cert.get());
    // A negative result means the end date is now or past.
    out.expired = X509_cmp_current_time(X509_get0_notAfter(cert.get())) < 0;
    return true;
}

}  // namespace platform
