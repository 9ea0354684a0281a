// A fleet run of the real qd6tool over radios on other machines, served by a
// real ser2net on 127.0.0.1 (raw and RFC 2217), and a radio on a local port,
// all in one run.
#include "tool/fleet_fixture.hpp"

#include <string>

#include "support/ser2net_runner.hpp"

namespace fleet_test {
namespace {

constexpr int RUN_TIMEOUT_MS = 120000;

class FleetNetTest : public FleetTest {
protected:
    void SetUp() override {
        FleetTest::SetUp();
        if (ser2net_runner::ser2net_program().empty()) GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
    }
    void TearDown() override {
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

}  // namespace
}  // namespace fleet_test
