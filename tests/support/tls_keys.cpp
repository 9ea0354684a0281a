/*
 * Makes a set of throwaway keys and certificates by running the openssl program once for each
 * step. make creates the directory, then two authorities, then the certificates signed by the
 * first authority or by themselves, and last an encrypted client key and the directory of allowed
 * clients. self_made and from_ca fill in a Pair's paths and put the arguments together; openssl
 * splits them, forks and waits. A failed command ends the chain with its output in `error`. The
 * destructor removes the directory with everything in it.
 */
#include "support/tls_keys.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tls_keys {

namespace {

constexpr const char* CURVE = "ec_paramgen_curve:P-256";  // quick to make
constexpr const char* DAYS = "30";

// No shell takes part, so commas, colons and equals signs in a subjectAltName pass through
// unchanged. There is no quoting either.
std::vector<std::string> words(const std::string& args) {
    std::vector<std::string> out;
    std::istringstream in(args);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Gives a full path because execv does not search PATH.
std::string openssl_program() {
    for (const char* p : {"/usr/bin/openssl", "/usr/local/bin/openssl"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

DepotKeys::~DepotKeys() {
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

// Runs openssl with `args` (words without blanks: every path is below the
// temporary directory, whose name has none).
bool DepotKeys::openssl(const std::string& args, std::string& error) {
    std::vector<std::string> argv = words(args);
    argv.insert(argv.begin(), openssl_program());
    // execv needs an array of writable strings ending in a null pointer. The pointers lead into
    // argv's own strings, so argv must not change from here on.
    std::vector<char*> c;
    for (std::string& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    const std::string log = dir + "/openssl.log";
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Emptied by each run, so an error message carries the output of the failed command alone.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execv(c[0], c.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status and counts as failed, as does the 127 from an
    // execv that did not start.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "openssl " + args + ": " + file_text(log);
    return false;
}

bool DepotKeys::self_made(Pair& p, const std::string& name, const std::string& cn, const std::string& san,
                          std::string& error) {
    // The name "client" gives client.crt and client.key in the directory. The paths are set before
    // openssl runs, so they are filled in even when it fails.
    p = {dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    // -nodes leaves the key without a passphrase, so neither openssl nor a server using it has to
    // ask for one.
    std::string args = std::string("req -x509 -newkey ec -pkeyopt ") + CURVE + " -nodes -keyout " + p.key + " -out " +
                       p.cert + " -days " + DAYS + " -subj /CN=" + cn;
    if (!san.empty()) args += " -addext subjectAltName=" + san;
    return openssl(args, error);
}

bool DepotKeys::from_ca(Pair& p, const std::string& name, const std::string& cn, const std::string& san, bool expired,
                        std::string& error) {
    // Two runs: the first makes the key and a signing request, the second has the authority sign
    // it. `ca` must already be set, and its key is expected as ca.key in the same directory.
    p = {dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    const std::string csr = dir + "/" + name + ".csr", ext = dir + "/" + name + ".ext";
    // The signing run reads the names from this file, which is closed, and so fully written, at
    // the end of the statement.
    std::ofstream(ext) << "subjectAltName=" << san << "\n";
    // -days -1: the certificate ended a day before it began.
    return openssl(std::string("req -newkey ec -pkeyopt ") + CURVE + " -nodes -keyout " + p.key + " -out " + csr +
                       " -subj /CN=" + cn,
                   error) &&
           openssl("x509 -req -in " + csr + " -CA " + ca + " -CAkey " + dir + "/ca.key -CAcreateserial -out " + p.cert +
                       " -days " + (expired ? "-1" : DAYS) + " -extfile " + ext,
                   error);
}

bool DepotKeys::make(std::string& error) {
    if (openssl_program().empty()) {
        error = "openssl is not installed (scripts/deps.sh installs it)";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR containing a space is passed over for /tmp, because words() would cut every path
    // below it in two.
    std::string pattern = std::string(tmp && *tmp && !std::strchr(tmp, ' ') ? tmp : "/tmp") + "/qd6-keys-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    // Set as soon as the directory exists, so the destructor also clears up after a make that
    // fails later.
    dir = pattern;
    Pair ca_pair, other_ca_pair;
    const std::string local = "IP:127.0.0.1,DNS:localhost";
    // Each && skips the remaining runs after a failure, which keeps the first failure's message in
    // `error`.
    bool ok = self_made(ca_pair, "ca", "Depot-CA", "", error) &&
              self_made(other_ca_pair, "other-ca", "Other-CA", "", error);
    // Must be set before the from_ca calls below, which pass it to openssl as the signer.
    ca = ca_pair.cert;
    other_ca = other_ca_pair.cert;
    // Each odd one differs in a single respect: wrong_name has the same authority but another
    // host, expired has the right names but a past end date. second_server and stranger repeat the
    // common names of own_server and client with keys of their own, so comparing names alone
    // cannot tell them apart.
    ok = ok && from_ca(server, "server", "localhost", local, false, error) &&
         from_ca(wrong_name, "wrong-name", "elsewhere.example", "DNS:elsewhere.example", false, error) &&
         from_ca(expired, "expired", "localhost", local, true, error) &&
         self_made(own_server, "own-server", "depot-ser2net", local, error) &&
         self_made(second_server, "second-server", "depot-ser2net", local, error) &&
         self_made(client, "client", "bench1", "", error) && self_made(stranger, "stranger", "bench1", "", error);
    // The client's key again, behind a passphrase.
    locked_key = dir + "/locked.key";
    // Both files hold the same key, so client.cert fits either one.
    ok = ok && openssl("pkey -in " + client.key + " -aes256 -passout pass:depot -out " + locked_key, error);
    if (!ok) return false;
    chmod(locked_key.c_str(), 0600);
    // ser2net takes a user's certificate when it is in the user's
    // allowed_certs, found by the hashed names `openssl rehash` makes.
    authdir = dir + "/auth";
    // The directory carries the client certificate's common name, bench1. stranger claims that
    // name too but is not copied here, so the lookup reaches the directory without finding its
    // certificate.
    const std::string allowed = authdir + "/bench1/allowed_certs";
    std::filesystem::create_directories(allowed);
    std::filesystem::copy_file(client.cert, allowed + "/bench1.crt");
    // Comes after the copy because rehash makes links only for certificates already in the
    // directory.
    return openssl("rehash " + allowed, error);
}

}  // namespace tls_keys
