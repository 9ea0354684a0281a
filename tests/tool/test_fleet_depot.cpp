// Fleets as a depot runs them: a roster gives each radio its own values,
// only the blocks that differ are written, every radio goes into the
// history, a backup comes back by serial number, and an assembly line
// programs radio after radio on one port.
#include "tool/fleet_fixture.hpp"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <yaml-cpp/yaml.h>

#include "image/bytemap.hpp"
#include "link/radio_link.hpp"
#include "tool/history.hpp"
#include "tool/write_plan.hpp"

namespace fleet_test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The same setting is reached two ways: a roster names it by this dotted path, where menus count
// from 1, while program_with_unit_id sets it in the exported YAML, where the first menu is index
// 0.
constexpr const char* UNIT_ID = "selcall.menus.1.tx_id_number";

// The helpers work out what a radio should hold without asking the run under test:
// program_with_unit_id makes the image a roster row stands for, written lays it over a radio's
// earlier contents, and plan_for and blocks_differing tell how much of it had to be sent. The
// tests compare these with the simulated radio, the printed summary and the history file.
class DepotTest : public FleetTest {
protected:
    // The file's program with menu 1's TX ID NUMBER `id`, made by import
    // from the program's YAML: what a roster row with that ID gives.
    Image program_with_unit_id(const std::string& id) {
        // Both names are reused by later calls, so the image is read back and returned by value
        // before another call overwrites the files.
        const std::string yaml = path("unit.yaml"), rom = path("unit.ROM");
        EXPECT_EQ(tool_test::run_tool({"export", program_file(), "-o", yaml}).status, 0);
        YAML::Node doc = YAML::LoadFile(yaml);
        doc["selcall"]["menus"][0]["tx_id_number"] = id;
        YAML::Emitter e;
        e << doc;
        tool_test::write_file(yaml, e.c_str());
        const ToolRun imported = tool_test::run_tool({"import", yaml, "--base", program_file(), "-o", rom});
        // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
        // returns a value.
        EXPECT_EQ(imported.status, 0) << imported.err;
        return image_of_file(rom);
    }

    // What a radio that held `before` holds after `sent` went in with mode 0.
    static Image written(const Image& before, const Image& sent) {
        // Starting from the radio's own image keeps the bytes below 0x040, its factory data, which
        // mode 0 leaves alone apart from the single bytes copied below.
        Image after = before;
        std::memcpy(&after[0x040], &sent[0x040], IMAGE_SIZE - 0x040);
        if (program_family().writes_single_bytes) {
            const bytemap::Span s = bytemap::FAMILY_D_SINGLE_BYTES;
            std::memcpy(&after[s.offset], &sent[s.offset], s.length);
        }
        return after;
    }

    // The order of the images matters: first what is to be sent, then what the radio holds.
    static tool::WritePlan plan_for(const Image& sent, const Image& radio) {
        uint8_t a[IMAGE_SIZE], b[IMAGE_SIZE];
        std::memcpy(a, sent.data(), IMAGE_SIZE);
        std::memcpy(b, radio.data(), IMAGE_SIZE);
        return tool::differing_plan(a, b, 0);
    }
    // Blocks and single bytes are added together because the summary's block count includes both.
    // A test that counts block frames alone has to take the single bytes off again.
    static int blocks_differing(const Image& sent, const Image& radio) {
        const tool::WritePlan plan = plan_for(sent, radio);
        return plan.block_count() + plan.single_byte_count();
    }

    // Any warning while reading fails the test, so a test that expects a damaged history calls
    // tool::read_history itself.
    std::vector<tool::HistoryRecord> history() const {
        tool::Problems warnings;
        auto records = tool::read_history(tool::history_path(state_home() + "/qd6"), warnings);
        EXPECT_TRUE(warnings.empty());
        return records;
    }

    std::string roster_file(const std::string& text) {
        const std::string file = path("fleet.csv");
        tool_test::write_file(file, text);
        return file;
    }
};

TEST_F(DepotTest, RosterWithOneBadRowWritesNoRadio) {
    Radio& a = add_radio();
    Radio& b = add_radio();
    const std::string roster = roster_file(std::string("serial_number,") + UNIT_ID + "\n" + serial_text(a.before) +
                                           ",1235\n" + serial_text(b.before) + ",F125\n");
    for (const char* command : {"program", "verify"}) {
        SCOPED_TRACE(command);
        const ToolRun run = run_quiet({command, program_file(), "--roster", roster, "--port", a.port(), "--port", b.port()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, roster + ":3: menu 1 tx_id_number: F125: INPUT ERROR")) << run.err;
        EXPECT_TRUE(contains(run.err, "qd6tool: " + roster + ": 1 row with errors; no radio written\n")) << run.err;
        EXPECT_EQ(progress, "") << "no port opened";
    }
    // The check needs no port and gives the same status 1 for the same roster.
    const ToolRun checked = run_quiet({"roster", "check", program_file(), roster});
    EXPECT_EQ(checked.status, 1);
    // Looked at after the three runs, so a single frame sent by any of them would show here.
    EXPECT_TRUE(a.sim->frames().empty());
    EXPECT_TRUE(b.sim->frames().empty());
}

// Eight radios: four in the roster holding an older program, two not in it,
// one already holding its program, one that goes away in its 11th block.
TEST_F(DepotTest, EightRadiosGetTheirRowsAndTheHistorySaysSo) {
    std::vector<Radio*> r;
    // The three serial bytes read as six digits: for i = 2 they are 00 03 12, serial number
    // 000312, which the roster below writes as 312.
    for (int i = 0; i < 8; ++i) r.push_back(&add_radio({}, with_serial(old_program, 0x00, 0x03, static_cast<uint8_t>(0x10 + i))));
    std::vector<Image> row_program;
    std::string csv = std::string("serial_number,") + UNIT_ID + "\n";
    for (int i = 0; i < 8; ++i) {
        const std::string id = "12" + std::to_string(40 + i);
        // Radios 4 and 5 get an image too, though no row, so that row_program[i] belongs to radio
        // i throughout.
        row_program.push_back(program_with_unit_id(id));
        // The spreadsheet dropped the serial numbers' leading zeros.
        if (i != 4 && i != 5) csv += std::to_string(310 + i) + "," + id + "\n";
    }
    // Radio 6 holds its program already; radio 7 holds none, so that every block is written.
    r[6]->sim->set_eeprom(as_eeprom(written(r[6]->before, row_program[6])));
    // The checks below compare with `before`, so it has to follow when the simulated memory is
    // replaced.
    r[6]->before = r[6]->now();
    Image empty = r[7]->before;
    // The fill starts at 0x040 so that the serial number below it survives; otherwise the radio
    // would no longer match its roster row.
    std::fill(empty.begin() + 0x040, empty.end(), 0xFF);
    r[7]->sim->set_eeprom(as_eeprom(empty));
    r[7]->before = empty;
    // Counted from the plan and not taken as a fixed number, since only single bytes that differ
    // are sent. They go out before the blocks and so shift the frame at which the radio must
    // vanish.
    const int single_bytes = plan_for(row_program[7], empty).single_byte_count();
    qd6sim::Faults hang;
    // The frames before the first block include the model check, the backup at two frames a block
    // and the single bytes. Ten blocks written take 2 * 10 more, and the last 1 falls inside the
    // eleventh. A change in the frames sent ahead of the blocks moves the cut, and this sum must
    // move with it.
    hang.hang_up_after = 3 + 5 + 2 * IMAGE_BLOCKS + single_bytes + 2 * 10 + 1;
    r[7]->sim->set_faults(hang);

    const std::string roster = roster_file(csv);
    std::vector<std::string> args = {"program", program_file(), "--roster", roster};
    for (Radio* radio : r) args.insert(args.end(), {"--port", radio->port()});
    const ToolRun run = run_quiet(args);
    SCOPED_TRACE(run.out + run.err + progress);
    EXPECT_EQ(run.status, 1);

    const struct {
        const char* result;
        int roster_line;  // 0: not in the roster
    } expected[] = {{"ok", 2}, {"ok", 3}, {"ok", 4}, {"ok", 5}, {"not in the roster", 0}, {"not in the roster", 0},
                    {"already programmed", 6}, {"device disconnected", 7}};
    const std::vector<tool::HistoryRecord> records = history();
    // Eight records for eight radios: those not in the roster and the one that failed are recorded
    // as well.
    ASSERT_EQ(records.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Radio& radio = *r[i];
        SCOPED_TRACE(radio.port());
        const auto row = row_of(run.out, radio.port());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, expected[i].result);
        EXPECT_EQ(row->serial, serial_text(radio.before));
        // Looked up by port, so the test does not depend on the order in which the radios
        // finished.
        const auto h = std::find_if(records.begin(), records.end(), [&](const tool::HistoryRecord& h) { return h.port == radio.port(); });
        ASSERT_NE(h, records.end());
        EXPECT_EQ(h->serial, serial_text(radio.before));
        EXPECT_EQ(h->command, "program");
        EXPECT_EQ(h->result, expected[i].result);
        EXPECT_EQ(h->roster_line, expected[i].roster_line);
        EXPECT_EQ(h->backup, row->backup);
        EXPECT_EQ(h->family, std::string(1, program_family().letter));
        int blocks = 0;
        // Radios 0 to 3 are written in full, 4 to 6 are not written at all, and 7 stops part of
        // the way.
        if (i < 4) {
            blocks = blocks_differing(row_program[i], radio.before);
            // Zero here would mean the old program already matched the row, and the checks that
            // follow would prove nothing.
            EXPECT_GT(blocks, 0);
            EXPECT_LT(blocks, 10) << "only the blocks that differ";
            EXPECT_EQ(radio.now(), written(radio.before, row_program[i])) << "the roster's row, and its own factory data";
            // Frame 130 writes a block and 110 a single byte. `blocks` holds both, so the single
            // bytes are taken off in a family that sends them.
            EXPECT_EQ(radio.frames_of("130"), blocks - (program_family().writes_single_bytes ? radio.frames_of("110") : 0));
            EXPECT_EQ(image_of_file(row->backup), radio.before);
        } else if (i < 7) {
            EXPECT_EQ(radio.now(), radio.before);
            EXPECT_EQ(radio.writes(), 0);
            // Radio 6 has a backup although nothing was written: it had to be read to find out
            // that it already held its program. Radios 4 and 5 were passed over by serial number
            // alone.
            EXPECT_EQ(row->backup.empty(), i != 6) << "a radio not in the roster is not read";
        } else {
            blocks = 10;
            const Image left = radio.now();
            // Ten blocks of 16 bytes are 0xA0 bytes, so 0x040 to 0x0DF must hold the row's
            // program. The eleventh block, at 0x0E0, was cut short and is not judged. This relies
            // on blocks being written in rising address order.
            EXPECT_TRUE(std::equal(left.begin() + 0x040, left.begin() + 0x040 + 16 * blocks, row_program[i].begin() + 0x040));
            EXPECT_TRUE(std::equal(left.end() - 16, left.end(), radio.before.end() - 16)) << "the rest as it was";
            EXPECT_TRUE(contains(run.out, radio.port() + ": partly written; put its program back with: qd6tool restore "));
        }
        // -1 stands for a radio that was not in the roster, while radio 6 shows 0 because it was
        // compared and found equal. For radios 0 to 3 `blocks` already includes the single bytes;
        // for radio 7 they are added here.
        EXPECT_EQ(row->blocks, expected[i].roster_line ? blocks + (i == 7 ? single_bytes : 0) : -1);
        if (expected[i].roster_line) {
            // The digest is that of the row's program, not the template's, and is recorded even
            // for radio 7, which received only part of it.
            EXPECT_EQ(h->digest, tool::program_digest(row_program[i].data()));
        }
    }
}

// A roster in YAML; --roster-default gives a radio not in it the template;
// verify --roster checks each radio against its own row.
TEST_F(DepotTest, YamlRosterRosterDefaultAndVerify) {
    Radio& listed = add_radio({}, with_serial(old_program, 0x00, 0x07, 0x01));
    Radio& other = add_radio({}, with_serial(old_program, 0x00, 0x07, 0x02));
    const Image row = program_with_unit_id("1299");
    const std::string roster = path("fleet.yaml");
    // Quotes keep both values as text in YAML, so the serial number's leading zeros are not lost.
    tool_test::write_file(roster, std::string("- serial_number: \"000701\"\n  ") + UNIT_ID + ": \"1299\"\n");
    const ToolRun run = run_quiet({"program", program_file(), "--roster", roster, "--roster-default", "--port",
                                   listed.port(), "--port", other.port()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(listed.now(), written(listed.before, row));
    EXPECT_EQ(other.now(), programmed(other.before)) << "the template as it is";

    const ToolRun same = run_quiet({"verify", program_file(), "--roster", roster, "--port", listed.port()});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(row_of(same.out, listed.port())->result, "same as the file");
    // The same radio without the roster: it holds ID 1299 and the file does not, so it fails. That
    // shows the pass above came from the row and not from a loose comparison.
    const ToolRun plain = run_quiet({"verify", program_file(), "--port", listed.port()});
    EXPECT_EQ(plain.status, 1) << "the template is not what this radio holds";
    // Without --roster-default a radio that has no row is reported, not compared with the
    // template.
    const ToolRun left_out = run_quiet({"verify", program_file(), "--roster", roster, "--port", other.port()});
    EXPECT_EQ(row_of(left_out.out, other.port())->result, "not in the roster");
}

// A history that cannot be written is a warning; the radio's work counts.
TEST_F(DepotTest, HistoryThatCannotBeWrittenIsAWarning) {
    Radio& a = add_radio();
    // Opening a folder for writing fails even for root, which a file without write permission
    // would not ensure.
    fs::create_directories(tool::history_path(state_home() + "/qd6"));  // a folder where the file belongs
    const ToolRun run = run_quiet({"program", program_file(), "--port", a.port()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "qd6tool: warning: history not written: " + tool::history_path(state_home() + "/qd6")))
        << run.err;
    EXPECT_EQ(a.now(), programmed(a.before));
}

// With the backup there is something to compare: one channel's block is
// written. Without one, or asked, every block is.
TEST_F(DepotTest, OnlyTheBlocksThatDifferAreWritten) {
    const struct {
        const char* name;
        std::vector<std::string> extra;
        bool all;
    } cases[] = {{"the default", {}, false}, {"--all-blocks", {"--all-blocks"}, true}, {"--no-backup", {"--no-backup"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image before = with_serial(program, 0x00, 0x04, 0x01);
        // Flipping a bit changes the byte whatever the file holds there, so exactly one 16-byte
        // block, the one at 0x100, differs.
        before[0x100] ^= 0x01;  // one byte of one block
        Radio& radio = add_radio({}, before);
        std::vector<std::string> args = {"program", program_file(), "--port", radio.port()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = run_quiet(args);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(radio.now(), programmed(before));
        // Blocks start at 0x040; the bytes below are not written as blocks.
        const int all_blocks = (IMAGE_SIZE - 0x040) / 16;
        EXPECT_EQ(radio.frames_of("130"), c.all ? all_blocks : 1);
        // When everything is written the count takes in the four single bytes of a family that has
        // them. In the default case those already match the file, which leaves the one block.
        EXPECT_EQ(row_of(run.out, radio.port())->blocks, c.all ? all_blocks + (program_family().writes_single_bytes ? 4 : 0) : 1);
        // The same again: nothing to write.
        if (!c.all) {
            const ToolRun again = run_quiet(args);
            EXPECT_EQ(again.status, 0);
            // The simulator's frame counts run on across both runs, so a count that is still 1
            // means the second run wrote nothing.
            EXPECT_EQ(row_of(again.out, radio.port())->result, "already programmed");
            EXPECT_EQ(radio.frames_of("130"), 1);
            EXPECT_EQ(radio.frames_of("110"), 0);
        }
        radios.clear();
    }
}

// verify compares every byte PROGRAM RADIO would write, those no setting shows too.
TEST_F(DepotTest, VerifySeesBytesNoSettingShows) {
    std::vector<int> addresses = {0x7FF};
    // In a family that does not check this byte it is part of the radio's own factory data, and a
    // difference there is no fault to report.
    if (program_family().checks_data_kind) addresses.push_back(bytemap::DATA_KIND.offset);
    for (int address : addresses) {
        SCOPED_TRACE(address);
        // The radio first holds exactly what programming would leave, so the byte changed below is
        // the only difference verify can find.
        Image holds = programmed(with_serial(old_program, 0x00, 0x05, 0x01));
        const uint8_t file_byte = holds[address];
        holds[address] = static_cast<uint8_t>(file_byte ^ 0x02);
        Radio& radio = add_radio({}, holds);
        const ToolRun run = run_quiet({"verify", program_file(), "--port", radio.port()});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(row_of(run.out, radio.port())->result, "1 bytes differ") << run.out;
        char line[64];
        // The file's byte comes first and the radio's second: a file byte of 01 becomes 03 in the
        // radio and is printed as 01 -> 03.
        std::snprintf(line, sizeof line, ": byte 0x%03X: %02X -> %02X\n", address, file_byte, holds[address]);
        EXPECT_TRUE(contains(run.out, radio.port() + line)) << run.out;
        radios.clear();
    }
}

TEST_F(DepotTest, TornLastHistoryRecordIsSkippedWithAWarning) {
    Radio& a = add_radio();
    ASSERT_EQ(run_quiet({"program", program_file(), "--port", a.port()}).status, 0);
    ASSERT_EQ(run_quiet({"verify", program_file(), "--port", a.port()}).status, 0);
    const std::string file = tool::history_path(state_home() + "/qd6");
    std::string text = tool_test::read_file(file);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    text.resize(text.size() - 40);  // a power cut in the middle of the last record
    tool_test::write_file(file, text);

    const ToolRun shown = run_quiet({"history"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(contains(shown.err, "qd6tool: warning: " + file + ":2: its last record is cut off")) << shown.err;
    EXPECT_TRUE(contains(shown.out, serial_text(a.before) + "  program  ok")) << shown.out;
    EXPECT_FALSE(contains(shown.out, "verify"));
    // The next record starts a line of its own.
    ASSERT_EQ(run_quiet({"read", "--port", a.port(), "-o", path("R.ROM")}).status, 0);
    tool::Problems warnings;
    // The torn text has no newline at its end, so a record simply appended would be lost with it.
    // Two records, program and read, show that the new one began on a fresh line; the torn line
    // stays in the file and still gives its one warning.
    const auto records = tool::read_history(file, warnings);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].command, "read");
    // read records the digest of what it found in the radio, here the program written at the start
    // of the test.
    EXPECT_EQ(records[1].digest, tool::program_digest(programmed(a.before).data()));
    EXPECT_EQ(warnings.size(), 1u);
}

// The first run's backup holds the radio as it came; the second run's holds it already programmed.
// Restoring to the first time must therefore pick the older backup, or the radio would simply stay
// programmed.
TEST_F(DepotTest, HistoryIsATableNewestFirstAndRestoreTakesABackupFromIt) {
    Radio& a = add_radio();
    Radio& other = add_radio();
    const Image first = a.before;
    ASSERT_EQ(run_quiet({"program", program_file(), "--port", a.port(), "--port", other.port()}).status, 0);
    // A second program a minute later: the history's first records moved back a minute.
    const std::string file = tool::history_path(state_home() + "/qd6");
    tool::Problems warnings;
    auto records = tool::read_history(file, warnings);
    std::string text;
    // Both runs take only moments and could carry the same time, leaving nothing for the
    // newest-first order or --at to tell apart.
    for (tool::HistoryRecord& h : records) {
        h.when -= 60;
        text += tool::history_line(h) + "\n";
    }
    // This replaces the whole file, so it must come before the second run adds its own record.
    tool_test::write_file(file, text);
    const std::string first_time = tool::history_time_text(records[0].when);
    ASSERT_EQ(run_quiet({"program", program_file(), "--port", a.port()}).status, 0);

    const ToolRun table = run_quiet({"history", "--serial", serial_text(a.before)});
    ASSERT_EQ(table.status, 0);
    // The heading and this radio's two records; the other radio's record is left out by --serial.
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;
    EXPECT_EQ(table.out.rfind("TIME ", 0), 0u);
    EXPECT_LT(table.out.find("already programmed"), table.out.find("  ok ")) << "newest first\n" << table.out;
    const ToolRun json = run_quiet({"history", "--port", other.port(), "--json"});
    // The YAML parser can read the tool's JSON because JSON of this kind is also valid YAML.
    const YAML::Node list = YAML::Load(json.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["serial"].as<std::string>(), serial_text(other.before));

    // Back to before the first program: the radio as it came.
    const ToolRun wrong = run_quiet({"restore", "--serial", serial_text(a.before), "--port", other.port(), "--at", first_time});
    // The backup belongs to the first radio, so its serial number does not match the one found on
    // this port, and the radio there must keep its program.
    EXPECT_EQ(wrong.status, 1) << "the radio on that port has another serial number";
    EXPECT_EQ(other.now(), programmed(other.before));
    const ToolRun restored = run_quiet({"restore", "--serial", serial_text(a.before), "--port", a.port(), "--at", first_time});
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(a.now(), first);
    EXPECT_EQ(history().back().command, "restore");
}

// An assembly line: four radios plugged into one port one after another (one
// of them twice); each is programmed once, and Ctrl-C ends with the summary.
TEST_F(DepotTest, WatchProgramsRadioAfterRadioOnOnePort) {
    Radio& line = add_radio();
    // Unplugged before the tool starts, so that it begins by waiting and each radio arrives
    // through plug().
    line.sim->unplug();
    std::vector<Image> units;
    for (int i = 0; i < 4; ++i) units.push_back(with_serial(old_program, 0x00, 0x06, static_cast<uint8_t>(0x01 + i)));
    // --watch runs until it is interrupted, so the tool gets a process of its own that the test
    // can follow line by line and signal.
    ChildTool tool({"program", program_file(), "--port", line.port(), "--watch"}, state_home());
    ASSERT_TRUE(tool.started());
    const std::string port = line.port() + ": ";
    ASSERT_TRUE(tool.wait_for_lines({port + "waiting for a radio"}, 60000));
    std::vector<Image> after;
    // Unit 0 returns as the third radio, at k = 2. It is plugged in with its old program again, so
    // "done before" cannot come from finding the new program in it.
    const int order[] = {0, 1, 0, 2, 3};
    for (size_t k = 0; k < std::size(order); ++k) {
        const int i = order[k];
        const bool again = k == 2;
        line.sim->plug(as_eeprom(units[i]));
        const std::string expected = port + serial_text(units[i]) + (again ? " done before, unplug it" : " ok, unplug it");
        if (!tool.wait_for_lines({expected}, 60000)) {
            // The child would go on waiting for radios; it has to be interrupted before finish can
            // collect its output for the failure message.
            tool.signal(SIGINT);
            FAIL() << expected << "\n" << tool.finish(60000).err;
        }
        // Taken once the tool has said ok and before the radio is unplugged. The repeat is
        // skipped, which leaves four images in the order the units first appeared.
        if (!again) after.push_back(line.now());
        line.sim->unplug();
    }
    tool.signal(SIGINT);
    const ChildRun run = tool.finish(60000);
    SCOPED_TRACE(run.out + run.err);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(after.size(), 4u);
    const int programmed_order[] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], programmed(units[programmed_order[k]]));
    for (const Image& u : units) EXPECT_TRUE(contains(run.out, serial_text(u) + "  ok")) << serial_text(u);
    // Five radios plugged in but four records: the one recognised as done before leaves none.
    EXPECT_EQ(history().size(), 4u);
}

// --again: a radio plugged in a second time is written a second time.
TEST_F(DepotTest, WatchAgainWritesARadioSeenBefore) {
    Radio& line = add_radio();
    line.sim->unplug();
    const Image unit = with_serial(old_program, 0x00, 0x08, 0x01);
    // --all-blocks makes each pass write the full set of blocks, so the frame total at the end is
    // known exactly.
    ChildTool tool({"program", program_file(), "--port", line.port(), "--watch", "--again", "--all-blocks"}, state_home());
    ASSERT_TRUE(tool.started());
    const std::string done = line.port() + ": " + serial_text(unit) + " ok, unplug it";
    for (int n = 1; n <= 2; ++n) {
        line.sim->plug(as_eeprom(unit));
        // Both passes print the same line, so its first appearance would satisfy a plain wait in
        // the second pass; the count tells them apart.
        if (!tool.wait_for_line_count(done, n, 60000)) {
            tool.signal(SIGINT);
            FAIL() << done << " " << n << "\n" << tool.finish(60000).err;
        }
        line.sim->unplug();
        // The tool says it is waiting once at the start and once after each unplugging, hence n +
        // 1. Waiting for it ensures the removal was noticed before the next plug; otherwise the
        // two could pass as one radio that never left.
        ASSERT_TRUE(tool.wait_for_line_count(line.port() + ": waiting for a radio", n + 1, 60000));
    }
    tool.signal(SIGINT);
    const ChildRun run = tool.finish(60000);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The frame count carries on through unplugging, so it holds the sum of both passes.
    EXPECT_EQ(line.frames_of("130"), 2 * (IMAGE_SIZE - 0x040) / 16) << "written twice";
    EXPECT_EQ(history().size(), 2u);
}

}  // namespace
}  // namespace fleet_test
