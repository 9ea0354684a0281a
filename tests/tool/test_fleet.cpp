// qd6tool's radio commands in-process against simulated radios with faults:
// several radios at once, each on its own; backups; read, verify, clone; the
// usage errors that send nothing.
#include "tool/fleet_fixture.hpp"

#include <algorithm>
#include <cstring>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "storage/program_file.hpp"
#include "tool/program_files.hpp"

namespace fleet_test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "PORT: partly written; put its program back with: ..." and the like.
std::string state_line(const Radio& r, const std::string& state) { return r.port() + ": " + state + "\n"; }

std::string put_back_line(const Radio& r, const std::string& backup) {
    return r.port() + ": partly written; put its program back with: qd6tool program " + backup + " --port " + r.port() +
           "\n";
}

// Frames a radio sees before the first block is written in mode 0: the model
// check's bytes, the backup read (every block twice), family D's single bytes.
constexpr int FRAMES_BEFORE_WRITING = 5 + 2 * (IMAGE_SIZE / 16) + (family::IS_D ? 4 : 0);

TEST_F(FleetTest, FourFaultyRadiosAtOnceEachGetItsOwnResult) {
    qd6sim::Faults nak;
    nak.nak_every = 10;
    Radio& naks = add_radio(nak);
    qd6sim::Faults corrupt;
    corrupt.corrupt_block = 0x120;
    corrupt.corrupt_times = 1;
    Radio& corrupts = add_radio(corrupt);
    qd6sim::Faults hang;
    hang.hang_up_after = FRAMES_BEFORE_WRITING + 2 * 30;  // in the 31st block written
    Radio& hangs = add_radio(hang);
    Image other = radio_holding_old_program();
    other[bytemap::MODEL_BYTE.offset] = program[bytemap::MODEL_BYTE.offset] == 0 ? 1 : 0;
    Radio& other_model = add_radio({}, other);

    const ToolRun run = run_quiet({"program", program_file(), "--port", naks.port(), "--port", corrupts.port(), "--port",
                                   hangs.port(), "--port", other_model.port()});
    SCOPED_TRACE(run.out + run.err + progress);
    EXPECT_EQ(run.status, 1);

    struct Expected {
        const Radio& radio;
        const char* result;
        bool written;  // holds the program now
    } expected[] = {
        {naks, "ok", true},
        {corrupts, "ok", true},
        {hangs, "device disconnected", false},
        {other_model, "MODEL TYPE UNMATCH", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.radio.port() + " " + e.result);
        const auto row = row_of(run.out, e.radio.port());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, e.result);
        if (e.radio.frames_of("140") > 0) {
            EXPECT_EQ(row->serial, serial_text(e.radio.before));
        }
        if (e.written) {
            EXPECT_EQ(e.radio.now(), programmed(e.radio.before)) << "programmed and verified";
            EXPECT_TRUE(contains(run.out, state_line(e.radio, "complete")));
        }
        if (!row->backup.empty()) {
            EXPECT_EQ(image_of_file(row->backup), e.radio.before) << "the backup is the old program";
        }
    }
    EXPECT_GE(row_of(run.out, naks.port())->retries, 10) << "every NAK was retried";
    EXPECT_EQ(row_of(run.out, corrupts.port())->retries, 1) << "the corrupted read-back was read again";

    // The radio that hung up: partly written, and the way back is printed.
    const auto hung = row_of(run.out, hangs.port());
    EXPECT_GT(hangs.writes(), 0);
    EXPECT_NE(hangs.now(), hangs.before);
    ASSERT_FALSE(hung->backup.empty());
    EXPECT_TRUE(contains(run.out, put_back_line(hangs, hung->backup)));

    // The radio of another model: asked its model, nothing more.
    EXPECT_EQ(other_model.now(), other_model.before);
    EXPECT_EQ(other_model.writes(), 0);
    EXPECT_EQ(other_model.frames_of("140"), 0) << "no backup read of a radio that is not written";
    EXPECT_EQ(row_of(run.out, other_model.port())->backup, "");
    EXPECT_TRUE(contains(run.out, state_line(other_model, "not touched")));

    EXPECT_EQ(backup_files().size(), 3u) << "a backup of each radio written to, no other";
}

// A block whose every read-back is wrong: VERIFY ERROR, while taking the
// backup (nothing written) or, without one, while writing (the blocks before
// it written, the rest not).
TEST_F(FleetTest, ReadBackAlwaysWrongIsVerifyError) {
    constexpr int BAD_BLOCK = 0x120;
    struct Case {
        const char* name;
        bool backup;
    } cases[] = {{"with a backup", true}, {"--no-backup", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults corrupt;
        corrupt.corrupt_block = BAD_BLOCK;
        corrupt.corrupt_times = -1;
        Radio& bad = add_radio(corrupt);
        Radio& good = add_radio();
        std::vector<std::string> args = {"program", program_file(), "--port", bad.port(), "--port", good.port()};
        if (!c.backup) args.push_back("--no-backup");
        const ToolRun run = run_quiet(args);
        SCOPED_TRACE(run.out + run.err + progress);
        EXPECT_EQ(run.status, 1);
        const auto row = row_of(run.out, bad.port());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, "VERIFY ERROR");
        EXPECT_EQ(row->retries, 3) << "four attempts at the block";
        EXPECT_EQ(good.now(), programmed(good.before)) << "the other radio is not held up";
        if (c.backup) {
            EXPECT_EQ(bad.writes(), 0);
            EXPECT_EQ(bad.now(), bad.before);
            EXPECT_EQ(row->backup, "") << "no backup of a radio that could not be read";
            EXPECT_TRUE(contains(run.out, state_line(bad, "not touched")));
        } else {
            Image expected = bad.before;
            const Image sent = programmed(bad.before);
            std::copy(sent.begin(), sent.begin() + BAD_BLOCK + 16, expected.begin());
            EXPECT_EQ(bad.now(), expected) << "written up to the bad block, which the radio now holds as sent";
            EXPECT_TRUE(contains(run.out, state_line(bad, "partly written")));
        }
        radios.clear();
    }
}

}  // namespace
}  // namespace fleet_test
