// `qd6tool ports` on TLS lines: how each line's server is checked, the
// certificate's subject and expiry, whether a client certificate is set, and
// a host line's fault; never the key.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/tls_keys.hpp"
#include "tool/ports.hpp"

namespace {

// Writes one ports file of four host lines and six port lines, reads it with network_ports_from,
// and checks the resulting list as text, as fields and as JSON. A host line gives no entry of its
// own: its settings show up on the port line with the same host name. A fault in a host line is
// kept on that port and also added to the problems, and the port stays in the list.
TEST(PortsTls, TlsLinesShowTheirServerCheckAndClientCertificate) {
    tls_keys::DepotKeys keys;
    std::string error;
    // Tested before make(), so a machine without openssl reports a skip and not a failed
    // assertion.
    if (tls_keys::openssl_program().empty()) GTEST_SKIP() << "openssl is not installed (scripts/deps.sh)";
    ASSERT_TRUE(keys.make(error)) << error;
    const std::string path = keys.dir + "/ports";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when network_ports_from opens it.
    std::ofstream(path) << "host pinned.depot server-cert=" << keys.own_server.cert << " cert=" << keys.client.cert
                        << " key=" << keys.client.key << "\n"
                        << "host ca.depot ca=" << keys.ca << "\n"
                        << "host expired.depot server-cert=" << keys.expired.cert << "\n"
                        << "host broken.depot cert=" << keys.client.cert << "\n"
                        << "tls://pinned.depot:4001  bench 1\n"
                        << "rfc2217+tls://ca.depot:4002\n"
                        << "tls://public.example:4003\n"
                        << "tls://expired.depot:4004\n"
                        << "tls://broken.depot:4005\n"
                        << "tcp://plain.depot:4006\n";
    std::vector<std::string> problems;
    const std::vector<tool::PortInfo> ports = tool::network_ports_from(path, problems);
    // The host lines come from the ports file the lines come from.
    ASSERT_EQ(ports.size(), 6u);
    // Expected beginnings, in the order of the port lines. Those ending in "until " stop before
    // the expiry date, which depends on when the keys were made; those ending in a newline cover
    // the whole line.
    const char* want[] = {
        "tls://pinned.depot:4001  network line (ser2net), TLS, not tried  server CN=depot-ser2net until ",
        "rfc2217+tls://ca.depot:4002  network line (ser2net), TLS, not tried  server from CA CN=Depot-CA until ",
        "tls://public.example:4003  network line (ser2net), TLS, not tried  server from the system's CAs  "
        "no client certificate\n",
        "tls://expired.depot:4004  network line (ser2net), TLS, not tried  server CN=localhost until ",
        "tls://broken.depot:4005  network line (ser2net), TLS, not tried  TLS files: ",
        "tcp://plain.depot:4006  network line (ser2net), not tried\n",
    };
    // The size assertion above keeps want[i] in range.
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::string text = tool::format_ports_text({ports[i]});
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind(want[i], 0), 0u);
        EXPECT_EQ(text.find(".key"), std::string::npos) << "the key file stays out of the list";
    }
    // The port line's own text, "bench 1", comes last, after what the host line set.
    EXPECT_NE(tool::format_ports_text({ports[0]}).find("client certificate CN=bench1  bench 1\n"), std::string::npos);
    EXPECT_NE(tool::format_ports_text({ports[1]}).find("  no client certificate\n"), std::string::npos);
    EXPECT_NE(tool::format_ports_text({ports[3]}).find(" (expired)"), std::string::npos);
    EXPECT_EQ(ports[4].tls_problem, path + ":4: cert= without key=");
    // Only the cert= without key= counts as a problem; the expired certificate is shown on its
    // line but adds nothing here.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], path + ":4: cert= without key=");
    const std::string json = tool::format_ports_json(ports);
    EXPECT_NE(json.find("\"tls\": true, \"server_check\": \"pinned\", \"server_subject\": \"CN=depot-ser2net\""),
              std::string::npos);
    EXPECT_NE(json.find("\"client_certificate\": true, \"client_subject\": \"CN=bench1\""), std::string::npos);
}

}  // namespace
