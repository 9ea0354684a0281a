// Keys and certificates for the TLS line tests, made by the openssl program
// in a temporary directory of their own, as a depot would make them: a CA
// and the server's certificate from it (for 127.0.0.1 and localhost), a
// server's own self-made certificate, one for another name, an expired one,
// and two self-made client certificates for the user "bench1", of which
// only the first is in ser2net's allowed list (its authdir), the first's key
// also behind a passphrase.
#pragma once
#include <string>

namespace tls_keys {

// The openssl program; "" when not installed.
std::string openssl_program();

struct Pair {
    std::string cert;
    std::string key;
};

class DepotKeys {
public:
    DepotKeys() = default;
    ~DepotKeys();
    DepotKeys(const DepotKeys&) = delete;
    DepotKeys& operator=(const DepotKeys&) = delete;

    // Makes them all; false with `error` set when openssl fails.
    bool make(std::string& error);

    std::string dir;
    std::string ca;           // the depot's CA certificate
    std::string other_ca;     // a CA that signed nothing of the depot's
    Pair server;              // from the CA, for 127.0.0.1 and localhost
    Pair own_server;          // self-made, as gtlssh-keygen makes ser2net's
    Pair second_server;       // another ser2net's own, same names
    Pair wrong_name;          // from the CA, for elsewhere.example
    Pair expired;             // from the CA, for 127.0.0.1, no longer valid
    Pair client;              // CN=bench1, in the allowed list
    Pair stranger;            // CN=bench1, another key, not in it
    std::string locked_key;   // `client`'s key behind a passphrase
    std::string authdir;      // authdir/bench1/allowed_certs holds `client`

private:
    bool openssl(const std::string& args, std::string& error);
    bool self_made(Pair& p, const std::string& name, const std::string& cn, const std::string& san, std::string& error);
    bool from_ca(Pair& p, const std::string& name, const std::string& cn, const std::string& san, bool expired,
                 std::string& error);
};

}  // namespace tls_keys
