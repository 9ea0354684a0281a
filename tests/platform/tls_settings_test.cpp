// The TLS line names, and the ports file's host lines that give a TLS line
// its files: where each file name leads, the command line's files over
// them, and the lines that are wrong.
#include "platform/network_line.hpp"
#include "platform/tls_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// A name goes through two gates: is_network_line_name takes these rows on their form, and
// parse_network_line_name may still refuse the rest. A missing port and port 0 pass the first and
// fail the second.
TEST(TlsLineName, TakesTheTlsForms) {
    struct Case {
        const char* name;
        bool ok;
        bool rfc2217;
        bool tls;
        const char* host;
    } cases[] = {
        {"tls://depot.example:4001", true, false, true, "depot.example"},
        {"TLS://[::1]:4001", true, false, true, "::1"},
        {"rfc2217+tls://10.0.0.5:3001", true, true, true, "10.0.0.5"},
        {"RFC2217+TLS://h:1", true, true, true, "h"},
        {"rfc2217://h:1", true, true, false, "h"},
        {"tcp://h:1", true, false, false, "h"},
        {"tls://depot.example", false, false, true, ""},
        {"rfc2217+tls://h:0", false, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(platform::is_network_line_name(c.name));
        platform::NetworkAddress a;
        std::string error;
        ASSERT_EQ(platform::parse_network_line_name(c.name, a, error), c.ok) << error;
        // After a refusal the address is not looked at, so the flags and empty host in the last
        // two rows are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(a.rfc2217, c.rfc2217);
        EXPECT_EQ(a.tls, c.tls);
        EXPECT_EQ(a.host, c.host);
    }
    // The order inside a combined prefix counts: rfc2217+tls is a line name, the reverse is not.
    EXPECT_FALSE(platform::is_network_line_name("tls+rfc2217://h:1"));
    EXPECT_FALSE(platform::is_network_line_name("ssl://h:1"));
}

// Points the ports file lookup at a folder of this test by way of XDG_CONFIG_HOME. The environment
// and the given TLS files belong to the whole process, so TearDown has to put both back.
class HostLines : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("qd6-hosts-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "qd6");
        path_ = (dir_ / "qd6" / "ports").string();
        // Copied into strings before setenv, which may make the pointers from getenv invalid.
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) saved_config_ = config;
        // A fixed home lets the test spell out where a name starting with ~/ leads.
        setenv("HOME", "/home/bench", 1);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        restore("HOME", saved_home_);
        restore("XDG_CONFIG_HOME", saved_config_);
        // Without this reset the files given in one test would override the host lines of the
        // next.
        platform::set_tls_files_given({});
        std::filesystem::remove_all(dir_);
    }
    // An empty optional means the variable was not set, which is not the same as set to an empty
    // text, so it is removed again.
    static void restore(const char* var, const std::optional<std::string>& value) {
        if (value) setenv(var, value->c_str(), 1);
        else unsetenv(var);
    }
    // The stream is a temporary: it closes at the end of the statement, so the text is on disk
    // before the lookup reads it.
    void write(const std::string& text) { std::ofstream(path_) << text; }

    std::filesystem::path dir_;
    std::string path_;
    std::optional<std::string> saved_home_, saved_config_;
};

TEST_F(HostLines, EachHostGetsItsOwnFiles) {
    // The comment and the port line count in the line numbers, so the two host entries have the
    // origins :3 and :4.
    write("# the depot\n"
          "tls://depot.example:4001  bench 1\n"
          "host Depot.Example ca=depot-ca.crt cert=~/keys/bench1.crt key=/etc/qd6/bench1.key\n"
          "host 10.0.0.5 server-cert=shelf.crt\n");
    // A bare file name leads to the folder of the ports file, ~/ to HOME, and an absolute name
    // stays as it is.
    const std::string folder = (dir_ / "qd6").string();
    struct Case {
        const char* host;
        std::string ca, server_cert, cert, key, origin;
    } cases[] = {
        {"depot.example", folder + "/depot-ca.crt", "", "/home/bench/keys/bench1.crt", "/etc/qd6/bench1.key",
         path_ + ":3"},
        {"10.0.0.5", "", folder + "/shelf.crt", "", "", path_ + ":4"},
        {"elsewhere", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        platform::TlsFiles f;
        std::string error;
        // A host without an entry is no error: the call succeeds and leaves the names and the
        // origin empty.
        ASSERT_TRUE(platform::tls_files_for(c.host, f, error)) << error;
        EXPECT_EQ(f.ca, c.ca);
        EXPECT_EQ(f.server_cert, c.server_cert);
        EXPECT_EQ(f.cert, c.cert);
        EXPECT_EQ(f.key, c.key);
        EXPECT_EQ(f.origin, c.origin);
    }
    EXPECT_TRUE(platform::tls_host_entry_problems(path_).empty());

    // The command line's files over the file's: a CA also over a pinned certificate.
    platform::TlsFiles given;
    given.ca = "/tmp/ca.crt";
    given.cert = "/tmp/ws.crt";
    given.key = "/tmp/ws.key";
    platform::set_tls_files_given(given);
    platform::TlsFiles f;
    std::string error;
    ASSERT_TRUE(platform::tls_files_for("10.0.0.5", f, error)) << error;
    EXPECT_EQ(f.ca, "/tmp/ca.crt");
    EXPECT_EQ(f.server_cert, "");
    EXPECT_EQ(f.key, "/tmp/ws.key");
    EXPECT_EQ(f.origin, "the command line");
}

TEST_F(HostLines, WrongLinesAreNamedAndRefuseTheirHost) {
    write("host\n"
          "host a ca=x.crt server-cert=y.crt\n"
          "host b cert=c.crt\n"
          "host c key=k.key\n"
          "host d ca=\n"
          "host e password=secret\n"
          "host e2 secret\n"
          "host f ca=one.crt\n"
          "host F ca=two.crt\n");
    const std::vector<std::string> want = {
        path_ + ":1: host without a host name",
        path_ + ":2: ca= and server-cert= both given: the server is checked one way",
        path_ + ":3: cert= without key=",
        path_ + ":4: key= without cert=",
        path_ + ":5: ca= without a file",
        path_ + ":6: password=...: not ca=, server-cert=, cert= or key=",
        path_ + ":7: word 3: not ca=, server-cert=, cert= or key=",
        path_ + ":9: a second entry for F (the first is " + path_ + ":8)",
    };
    EXPECT_EQ(platform::tls_host_entry_problems(path_), want);
    platform::TlsFiles f;
    std::string error;
    // A wrong line refuses its own host, with the same text the problem list gives.
    EXPECT_FALSE(platform::tls_files_for("b", f, error));
    EXPECT_EQ(error, path_ + ":3: cert= without key=");
    EXPECT_TRUE(platform::tls_files_for("f", f, error)) << "the first entry of a host holds";
    EXPECT_EQ(f.ca, (dir_ / "qd6" / "one.crt").string());
}

}  // namespace
