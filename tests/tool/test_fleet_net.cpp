// A fleet run of the real qd6tool over radios on other machines, served by a
// real ser2net on 127.0.0.1 (raw and RFC 2217, and both inside ser2net's own
// TLS with the files given on the command line), and a radio on a local
// port, all in one run.
#include "tool/fleet_fixture.hpp"

#include <filesystem>
#include <string>

#include "support/ser2net_runner.hpp"
#include "support/tls_keys.hpp"

namespace fleet_test {
namespace {

// This limit covers one whole child run over three ports, not each port: 120000 ms is two minutes.
constexpr int RUN_TIMEOUT_MS = 120000;

// Adds two ser2net servers to the base fixture. A test starts them itself, after add_radio(),
// because start() and start_tls() need the port of the radio they serve.
class FleetNetTest : public FleetTest {
protected:
    void SetUp() override {
        FleetTest::SetUp();
        if (ser2net_runner::ser2net_program().empty()) GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
    }
    void TearDown() override {
        // The servers stop before the base fixture is torn down, since they hold ports of its
        // radios. GoogleTest runs TearDown after a skip too, so stop() is also called on servers
        // that were not started.
        raw.stop();
        rfc2217.stop();
        FleetTest::TearDown();
    }
    ser2net_runner::Ser2net raw, rfc2217;
};

TEST_F(FleetNetTest, NetworkAndLocalPortsInOneRun) {
    Radio& on_raw = add_radio();
    Radio& on_rfc2217 = add_radio();
    Radio& local = add_radio();
    std::string error;
    ASSERT_TRUE(raw.start(on_raw.port(), false, error)) << error;
    ASSERT_TRUE(rfc2217.start(on_rfc2217.port(), true, error)) << error;
    // Pairs each radio with the exact text passed to --port. The same text later finds its summary
    // row, so a tool that rewrote the name would fail the lookup.
    const struct {
        const Radio& radio;
        std::string port;
    } ports[] = {{on_raw, raw.url()}, {on_rfc2217, rfc2217.url()}, {local, local.port()}};
    std::vector<std::string> port_args;
    for (const auto& p : ports) port_args.insert(port_args.end(), {"--port", p.port});

    std::vector<std::string> args = {"program", program_file()};
    args.insert(args.end(), port_args.begin(), port_args.end());
    ChildTool program(args, state_home());
    const ChildRun run = program.finish(RUN_TIMEOUT_MS);
    SCOPED_TRACE(run.out + run.err);
    EXPECT_EQ(run.status, 0);
    for (const auto& p : ports) {
        SCOPED_TRACE(p.port);
        const auto row = row_of(run.out, p.port);
        ASSERT_TRUE(row) << "the summary names the port as it was given";
        EXPECT_EQ(row->result, "ok");
        // The expected serial number and image are worked out from what this radio held before the
        // run, so a mix-up between ports shows as a mismatch.
        EXPECT_EQ(row->serial, serial_text(p.radio.before));
        EXPECT_EQ(p.radio.now(), programmed(p.radio.before));
        EXPECT_EQ(image_of_file(row->backup), p.radio.before);
    }
    EXPECT_EQ(backup_files().size(), 3u) << "one backup per radio, none written over another";

    // And read back through the same lines, the file's program in each.
    args = {"verify", program_file()};
    args.insert(args.end(), port_args.begin(), port_args.end());
    ChildTool verify(args, state_home());
    const ChildRun checked = verify.finish(RUN_TIMEOUT_MS);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

TEST_F(FleetNetTest, TlsLinesWithTheFilesGivenAndARefusedCertificate) {
    tls_keys::DepotKeys keys;
    std::string error;
    ASSERT_TRUE(keys.make(error)) << error;
    // A second depot whose allowed list does not hold this workstation.
    const std::string strangers = keys.dir + "/strangers";
    // The directory exists but stays empty, so this server can start and still has no client
    // certificate to accept.
    std::filesystem::create_directories(strangers + "/bench1/allowed_certs");
    Radio& on_tls = add_radio();
    Radio& on_rfc2217_tls = add_radio();
    Radio& elsewhere = add_radio();
    // This one is a local, unknown to TearDown, so the test stops it itself at the end.
    ser2net_runner::Ser2net refusing;
    // All three servers get the same certificate and key. Only the last path differs for the
    // refusing one, which pins the refusal on the allowed list.
    ASSERT_TRUE(raw.start_tls(on_tls.port(), false, {keys.server.cert, keys.server.key, keys.authdir}, error)) << error;
    ASSERT_TRUE(rfc2217.start_tls(on_rfc2217_tls.port(), true, {keys.server.cert, keys.server.key, keys.authdir}, error))
        << error;
    ASSERT_TRUE(refusing.start_tls(elsewhere.port(), false, {keys.server.cert, keys.server.key, strangers}, error))
        << error;

    // One set of --ca, --cert and --key serves all three network ports.
    ChildTool program({"program", program_file(), "--port", raw.url(), "--port", rfc2217.url(), "--port",
                       refusing.url(), "--ca", keys.ca, "--cert", keys.client.cert, "--key", keys.client.key},
                      state_home());
    const ChildRun run = program.finish(RUN_TIMEOUT_MS);
    SCOPED_TRACE(run.out + run.err);
    // Two ports succeed and one is refused: a single failure is enough to turn the exit status
    // from 0 to 1.
    EXPECT_EQ(run.status, 1) << "one radio was not programmed";
    for (const Radio* r : {&on_tls, &on_rfc2217_tls}) {
        const auto row = row_of(run.out, r == &on_tls ? raw.url() : rfc2217.url());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, "ok");
        EXPECT_EQ(r->now(), programmed(r->before));
        EXPECT_EQ(image_of_file(row->backup), r->before);
    }
    const auto row = row_of(run.out, refusing.url());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->result, "the server refused this certificate (" + keys.client.cert + ")");
    // Neither count can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(elsewhere.frames_of("140") + elsewhere.writes(), 0) << "nothing reached the radio";
    EXPECT_EQ(elsewhere.now(), elsewhere.before);
    EXPECT_EQ(run.out.find(keys.client.key), std::string::npos) << "the key file is never named in a summary";
    refusing.stop();
}

}  // namespace
}  // namespace fleet_test
