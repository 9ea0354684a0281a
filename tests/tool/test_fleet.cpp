// qd6tool's radio commands in-process against simulated radios with faults:
// several radios at once, each on its own; backups; read, verify, clone; the
// usage errors that send nothing.
#include "tool/fleet_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <yaml-cpp/yaml.h>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "storage/program_file.hpp"
#include "tool/json_reader.hpp"
#include "tool/program_files.hpp"

namespace fleet_test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "PORT: partly written; put its program back with: ..." and the like.
std::string state_line(const Radio& r, const std::string& state) { return r.port() + ": " + state + "\n"; }

// Builds the line from the backup path in the radio's own row, so a check with it also proves that
// the command names the right file for the right port.
std::string put_back_line(const Radio& r, const std::string& backup) {
    return r.port() + ": partly written; put its program back with: qd6tool restore " + backup + " --port " + r.port() +
           "\n";
}

// Gives any image a model byte different from the one it had: 0 becomes 1, anything else becomes
// 0. The image is passed by value, so the caller's stays as it was.
Image with_model_byte_changed(Image i) {
    uint8_t& model = i[bytemap::MODEL_BYTE.offset];
    model = model == 0 ? 1 : 0;
    return i;
}

// Frames a radio sees before the first block is written in mode 0: the model
// check's bytes, the backup read (every block twice), family D's single bytes.
int frames_before_writing() { return 5 + 2 * (IMAGE_SIZE / 16) + (program_family().writes_single_bytes ? 4 : 0); }

// One run meets a radio that refuses frames, one with a single bad read-back, one that drops out
// halfway and one of another model. Each fault must end in that radio's own row, backup and state
// without changing the outcome of the others.
TEST_F(FleetTest, FourFaultyRadiosAtOnceEachGetItsOwnResult) {
    qd6sim::Faults nak;
    nak.nak_every = 10;
    Radio& naks = add_radio(nak);
    qd6sim::Faults corrupt;
    corrupt.corrupt_block = 0x120;
    // One wrong answer and then right ones, so exactly one retry is expected further down.
    corrupt.corrupt_times = 1;
    Radio& corrupts = add_radio(corrupt);
    qd6sim::Faults hang;
    // With a 2048-byte image the frames before writing are 5 + 2 * 128 = 261, or 265 for a family
    // that writes single bytes. A written block takes two more, so 60 further frames complete 30
    // blocks. The backup is then finished and the writing is not. A change in the exchange before
    // writing moves this point.
    hang.hang_up_after = frames_before_writing() + 2 * 30;  // in the 31st block written
    Radio& hangs = add_radio(hang);
    Radio& other_model = add_radio({}, with_model_byte_changed(radio_holding_old_program()));

    // Every block written, as PROGRAM RADIO writes them: the faults come in the blocks.
    const ToolRun run = run_quiet({"program", program_file(), "--all-blocks", "--port", naks.port(), "--port",
                                   corrupts.port(), "--port", hangs.port(), "--port", other_model.port()});
    SCOPED_TRACE(run.out + run.err + progress);
    // Two radios succeed, but one failure is enough for status 1.
    EXPECT_EQ(run.status, 1);

    struct Expected {
        const Radio& radio;
        const char* result;
        // Set for the radios that must hold the full program at the end. The row checks below go
        // by it, and the radios left false are examined one by one after the loop.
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
        // A radio refused by the model check is not read, so there is no serial number to expect
        // in its row.
        if (e.radio.frames_of("140") > 0) {
            EXPECT_EQ(row->serial, serial_text(e.radio.before));
        }
        if (e.written) {
            // The whole memory is compared. programmed() puts the file's program together with the
            // factory data the radio had before, so a lost serial number would fail here too.
            EXPECT_EQ(e.radio.now(), programmed(e.radio.before)) << "programmed and verified";
            EXPECT_TRUE(contains(run.out, state_line(e.radio, "complete")));
        }
        // The refused radio has no backup and is passed over. The radio that hangs up does have
        // one, as its fault comes after the backup read.
        if (!row->backup.empty()) {
            EXPECT_EQ(image_of_file(row->backup), e.radio.before) << "the backup is the old program";
        }
    }
    // A lower bound, as the exact number depends on how many frames the whole exchange takes.
    EXPECT_GE(row_of(run.out, naks.port())->retries, 10) << "every NAK was retried";
    EXPECT_EQ(row_of(run.out, corrupts.port())->retries, 1) << "the corrupted read-back was read again";

    // The radio that hung up: partly written, and the way back is printed.
    const auto hung = row_of(run.out, hangs.port());
    // Both checks are needed for partly written: the radio was sent writes, and its memory really
    // changed.
    EXPECT_GT(hangs.writes(), 0);
    EXPECT_NE(hangs.now(), hangs.before);
    // Asserted, not just expected, because the command checked next is built from this path.
    ASSERT_FALSE(hung->backup.empty());
    EXPECT_TRUE(contains(run.out, put_back_line(hangs, hung->backup)));

    // The radio of another model: asked its model, nothing more.
    EXPECT_EQ(other_model.now(), other_model.before);
    // The image alone would not prove this, since a write of equal bytes leaves it unchanged. The
    // count of writes does.
    EXPECT_EQ(other_model.writes(), 0);
    EXPECT_EQ(other_model.frames_of("140"), 0) << "no backup read of a radio that is not written";
    EXPECT_EQ(row_of(run.out, other_model.port())->backup, "");
    EXPECT_TRUE(contains(run.out, state_line(other_model, "not touched")));

    EXPECT_EQ(backup_files().size(), 3u) << "a backup of each radio written to, no other";

    // Without a terminal, a line per port at each phase.
    for (const Radio* r : {&naks, &corrupts, &hangs}) EXPECT_TRUE(contains(progress, state_line(*r, "writing")));
    // The refused radio goes from the model check straight to its result, with no writing phase
    // shown.
    EXPECT_FALSE(contains(progress, state_line(other_model, "writing")));
    EXPECT_TRUE(contains(progress, state_line(other_model, "MODEL TYPE UNMATCH")));
}

// A success and a refusal in one run show both forms of a record, and the exit status is 1 as with
// the table.
TEST_F(FleetTest, JsonSummaryHoldsWhatTheTableHolds) {
    Radio& good = add_radio();
    Radio& other_model = add_radio({}, with_model_byte_changed(radio_holding_old_program()));
    const ToolRun run = run_quiet({"program", program_file(), "--port", good.port(), "--port", other_model.port(), "--json"});
    EXPECT_EQ(run.status, 1);
    const YAML::Node summary = YAML::Load(run.out);  // JSON is YAML
    ASSERT_TRUE(summary.IsSequence()) << run.out;
    // The records are taken by index below, which relies on their being in the order of the --port
    // options.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0]["port"].as<std::string>(), good.port());
    EXPECT_EQ(summary[0]["serial"].as<std::string>(), serial_text(good.before));
    EXPECT_EQ(summary[0]["result"].as<std::string>(), "ok");
    EXPECT_TRUE(summary[0]["ok"].as<bool>());
    EXPECT_EQ(summary[0]["radio"].as<std::string>(), "complete");
    // The path must lead to a file that holds the radio's old memory. A name that merely looks
    // right would not pass.
    EXPECT_EQ(image_of_file(summary[0]["backup"].as<std::string>()), good.before);
    EXPECT_EQ(summary[1]["result"].as<std::string>(), "MODEL TYPE UNMATCH");
    EXPECT_FALSE(summary[1]["ok"].as<bool>());
    EXPECT_EQ(summary[1]["radio"].as<std::string>(), "not touched");
    // The key is present with empty text when there is no backup, so a reader of the summary finds
    // the same keys in both records.
    EXPECT_EQ(summary[1]["backup"].as<std::string>(), "");
}

// A block whose every read-back is wrong: VERIFY ERROR, while taking the
// backup (nothing written) or, without one, while writing (the blocks before
// it written, the rest not).
TEST_F(FleetTest, ReadBackAlwaysWrongIsVerifyError) {
    constexpr int BAD_BLOCK = 0x120;
    struct Case {
        const char* name;
        // Decides where the bad block is first met: in the backup read, before any write, or in
        // the read-back after the block has been written.
        bool backup;
    } cases[] = {{"with a backup", true}, {"--no-backup", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults corrupt;
        corrupt.corrupt_block = BAD_BLOCK;
        // Here -1 sets no end to the wrong answers, so that retrying cannot help.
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
        // The first attempt is not a retry, so four attempts count as three.
        EXPECT_EQ(row->retries, 3) << "four attempts at the block";
        // The healthy radio shares the run, so a neighbour's retries and failure may neither stop
        // it nor change what it is sent.
        EXPECT_EQ(good.now(), programmed(good.before)) << "the other radio is not held up";
        if (c.backup) {
            // The backup has to succeed before the first write. A radio that cannot be read in
            // full is left as it was found.
            EXPECT_EQ(bad.writes(), 0);
            EXPECT_EQ(bad.now(), bad.before);
            EXPECT_EQ(row->backup, "") << "no backup of a radio that could not be read";
            EXPECT_TRUE(contains(run.out, state_line(bad, "not touched")));
        } else {
            Image expected = bad.before;
            const Image sent = programmed(bad.before);
            // The bad block counts as written, because just its read-back is falsified. With
            // BAD_BLOCK at 0x120 the copy covers 0x000 to 0x12F, which is 19 blocks of 16 bytes.
            // From 0x130 on the old memory must remain.
            std::copy(sent.begin(), sent.begin() + BAD_BLOCK + 16, expected.begin());
            EXPECT_EQ(bad.now(), expected) << "written up to the bad block, which the radio now holds as sent";
            EXPECT_TRUE(contains(run.out, state_line(bad, "partly written")));
        }
        // Ends this case's simulated radios, so the next case starts with new ones. The references
        // bad and good may not be used after this.
        radios.clear();
    }
}


// The program of the file with one change, as a radio of the fleet holds it.
Image program_changed_by(void (*change)()) {
    tool_test::build_program();
    change();
    // Any byte that encode_image does not set then holds 0xFF, the value of erased memory, and not
    // something left from an earlier encode.
    std::memset(radio_image, 0xFF, sizeof radio_image);
    encode_image();
    Image i;
    std::memcpy(i.data(), radio_image, IMAGE_SIZE);
    return i;
}

// First two radios programmed from the file must verify as the same. Then one of them is verified
// again beside a radio with one setting changed and one of another model.
TEST_F(FleetTest, VerifyNamesEachDifferenceAndWritesNothing) {
    Radio& a = add_radio();
    Radio& b = add_radio();
    const ToolRun programmed_run =
        run_quiet({"program", program_file(), "--port", a.port(), "--port", b.port(), "--no-backup"});
    // Fatal, because the comparisons below mean nothing unless both radios really hold the file's
    // program.
    ASSERT_EQ(programmed_run.status, 0) << programmed_run.out << programmed_run.err;

    // Radios just programmed hold the file's program, their own factory data
    // (serial numbers above all) apart.
    const ToolRun same = run_quiet({"verify", program_file(), "--port", a.port(), "--port", b.port()});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    for (const Radio* r : {&a, &b}) {
        const auto row = row_of(same.out, r->port());
        ASSERT_TRUE(row) << same.out;
        EXPECT_EQ(row->result, "same as the file");
    }

    // The serial number differs from the file's as well, yet exactly one difference is expected.
    // Factory data must not be counted as settings.
    Radio& one_channel = add_radio({}, with_serial(program_changed_by([] {
        ASSERT_EQ(frequency_from_text("452.50000", &groups[0].channels[0].rx_frequency_steps), FrequencyCheck::ok);
    }), 0x20, 0x26, 0x77));
    // Holds the file's program apart from its model byte and serial number. It must be refused for
    // its model, not compared and listed with differences.
    Radio& other_model = add_radio({}, with_model_byte_changed(with_serial(program, 0x20, 0x26, 0x78)));
    // This radio was programmed above, so its count of writes is already above zero. It is the
    // change in the count that has to be none.
    const int writes_before = a.writes();
    const ToolRun differ =
        run_quiet({"verify", program_file(), "--port", a.port(), "--port", one_channel.port(), "--port", other_model.port()});
    SCOPED_TRACE(differ.out + differ.err);
    EXPECT_EQ(differ.status, 1);
    const struct {
        const Radio& radio;
        const char* result;
    } expected[] = {{a, "same as the file"}, {one_channel, "1 settings differ"}, {other_model, "MODEL TYPE UNMATCH"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.radio.port());
        const auto row = row_of(differ.out, e.radio.port());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, e.result);
    }
    // One line per difference, labelled as show labels it: the file's value, then the radio's.
    EXPECT_TRUE(contains(differ.out, one_channel.port() + ": group 1 channel 1 RX FREQUENCY (MHz): 451.12500 -> 452.50000\n"));
    // A radio that matches gets its row in the table and no difference line of its own.
    EXPECT_FALSE(contains(differ.out, a.port() + ": "));
    EXPECT_EQ(a.writes(), writes_before);
    EXPECT_EQ(one_channel.writes(), 0);
    EXPECT_EQ(other_model.writes(), 0);
    EXPECT_EQ(one_channel.now(), one_channel.before);
}

// A read must save the memory exactly or leave no file at all. The cases cover a good radio,
// erased memory, a single erased byte and data marked as the other family's.
TEST_F(FleetTest, ReadWritesTheRadioAsAProgramFileOrNothing) {
    Image unprogrammed_bytes = with_serial(program, 0x20, 0x26, 0x90);
    // One erased byte in an otherwise good program. It must be told apart from memory that is
    // erased throughout, so the two cases expect different messages.
    unprogrammed_bytes[bytemap::SERVICE_DISABLE.offset] = 0xFF;
    Image blank;
    blank.fill(0xFF);
    Image other_family = with_serial(program, 0x20, 0x26, 0x91);
    // The kind that does not belong to the family under test: 0 where the family checks for its
    // own kind, otherwise 1.
    other_family[bytemap::DATA_KIND.offset] = program_family().checks_data_kind ? 0 : 1;
    struct Case {
        const char* name;
        Image contents;
        // Options added to the read command. Their number is also used below to tell whether
        // header texts were given.
        std::vector<std::string> extra;
        int status;
        const char* message;  // in the summary or on the error output
    };
    std::vector<Case> cases = {
        {"a programmed radio", with_serial(program, 0x20, 0x26, 0x89),
         {"--name", "FLEET RADIO 7", "--address", "DEPOT 2", "--comment", "READ BACK"}, 0, ""},
        {"a radio never programmed", blank, {}, 1, "EEPROM READ ERROR"},
        {"erased bytes where a programmed radio has none", unprogrammed_bytes, {}, 1, "EEPROM READ DATA ERROR"},
    };
    // Just one of the families checks the data kind on reading. It refuses foreign data unless
    // --force is given, while the other takes the same kind of bytes without a message.
    if (program_family().checks_data_kind) {
        cases.push_back({"the other family's data", other_family, {}, 1, "*** WARNING KL640(EA) DATA ***"});
        cases.push_back({"the other family's data, kept", other_family, {"--force"}, 0, ""});
    } else {
        cases.push_back({"family D data, read as they are", other_family, {}, 0, ""});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Radio& r = add_radio({}, c.contents);
        // A new name for each case, so a file left by an earlier case cannot upset the check that
        // nothing was written.
        const std::string file = path("READ" + std::to_string(++n) + ".ROM");
        std::vector<std::string> args = {"read", "--port", r.port(), "-o", file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = run_quiet(args);
        SCOPED_TRACE(run.out + run.err + progress);
        EXPECT_EQ(run.status, c.status);
        // Checked before the cases part, since a read may write nothing to the radio whether it
        // succeeds or fails.
        EXPECT_EQ(r.writes(), 0);
        if (c.status != 0) {
            // The two outputs are joined because some messages appear in the summary and others on
            // the error output.
            EXPECT_TRUE(contains(run.out + run.err, c.message));
            EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written";
            continue;
        }
        // The memory is saved byte for byte, with the radio's own serial number and, where it was
        // accepted, the foreign data kind.
        EXPECT_EQ(image_of_file(file), c.contents);
        LoadedProgram loaded;
        std::string error;
        ASSERT_TRUE(tool::read_rom(file, loaded, error)) << error;
        auto header = [&](int line) { return std::string(loaded.lines[line]); };
        // The header case adds six arguments, --force adds one and the other cases none, so more
        // than two means that the texts were given. A new case with several other options would
        // break this test.
        const bool named = c.extra.size() > 2;
        // Header texts are 30 characters wide and filled up with spaces: the 13 characters of
        // FLEET RADIO 7 are followed by 17 spaces. Without the option the line is all spaces.
        EXPECT_EQ(header(0), named ? "FLEET RADIO 7                 " : std::string(30, ' '));
        EXPECT_EQ(header(1), named ? "DEPOT 2                       " : std::string(30, ' '));
        EXPECT_EQ(header(4), named ? "READ BACK                     " : std::string(30, ' '));
    }
}

// program, verify and clone --json: JSON a strict reader takes, one record a radio.
TEST_F(FleetTest, RadioCommandsJsonIsJson) {
    Radio& a = add_radio();
    Radio& one_channel = add_radio({}, with_serial(program_changed_by([] {
        ASSERT_EQ(frequency_from_text("452.50000", &groups[0].channels[0].rx_frequency_steps), FrequencyCheck::ok);
    }), 0x20, 0x26, 0x77));
    // Parses one command's output and returns its records. On bad JSON it notes the failure and
    // returns an empty list, so the size assertion at the call stops the test before anything is
    // indexed. A googletest ASSERT cannot be used inside, as the lambda returns a value.
    auto records = [](const ToolRun& run) {
        std::string error;
        const std::optional<tool_test::JsonValue> v = tool_test::parse_json(run.out, error);
        EXPECT_TRUE(v.has_value()) << error << "\n" << run.out;
        return v ? v->items : std::vector<tool_test::JsonValue>{};
    };
    const ToolRun verify = run_quiet({"verify", program_file(), "--port", a.port(), "--port", one_channel.port(), "--json"});
    const auto verdicts = records(verify);
    ASSERT_EQ(verdicts.size(), 2u) << verify.out;
    // The second record belongs to the second --port, the radio with one channel changed, so it
    // has one entry, whose radio value is the changed frequency.
    ASSERT_EQ(verdicts[1]["differences"].items.size(), 1u) << verify.out;
    EXPECT_EQ(verdicts[1]["differences"].items[0]["radio"].text, "452.50000");
    EXPECT_EQ(verdicts[1]["same"].text, "false");

    const ToolRun programmed = run_quiet({"program", program_file(), "--port", a.port(), "--json"});
    ASSERT_EQ(records(programmed).size(), 1u) << programmed.out;
    // The source was programmed just above, so it has a valid program to give.
    const ToolRun cloned = run_quiet({"clone", "--from", a.port(), "--port", one_channel.port(), "--json"});
    const auto rows = records(cloned);
    // One record for the one target: the source radio gets none.
    ASSERT_EQ(rows.size(), 1u) << cloned.out;
    EXPECT_EQ(rows[0]["port"].text, one_channel.port());
}

// Follows the source's program into two targets and checks that a third target, of another model,
// is refused without holding up the rest.
TEST_F(FleetTest, CloneProgramsTheTargetsWithTheSourcesProgram) {
    Radio& source = add_radio({}, with_serial(program, 0x20, 0x26, 0x50));
    Radio& t1 = add_radio();
    Radio& t2 = add_radio();
    Radio& other_model = add_radio({}, with_model_byte_changed(radio_holding_old_program()));
    const ToolRun run = run_quiet(
        {"clone", "--from", source.port(), "--port", t1.port(), "--port", t2.port(), "--port", other_model.port()});
    SCOPED_TRACE(run.out + run.err + progress);
    EXPECT_EQ(run.status, 1) << "one target refused";
    // The source is just read. Both its count of writes and its memory are checked, as equal bytes
    // written back would not show in the memory.
    EXPECT_EQ(source.writes(), 0);
    EXPECT_EQ(source.now(), source.before);
    for (const Radio* t : {&t1, &t2}) {
        SCOPED_TRACE(t->port());
        const auto row = row_of(run.out, t->port());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->result, "ok");
        // Full equality also shows that the serial number of the source, 20 26 50, is not copied
        // into the targets.
        EXPECT_EQ(t->now(), programmed(t->before)) << "the source's program, the target's own factory data";
        // Cloning overwrites a radio just as programming does, so each target's old memory must
        // have been saved first.
        EXPECT_EQ(image_of_file(row->backup), t->before);
    }
    EXPECT_EQ(row_of(run.out, other_model.port())->result, "MODEL TYPE UNMATCH");
    EXPECT_EQ(other_model.writes(), 0);
}

// Radios of one serial number on ports whose names end alike get a backup
// each: the second never overwrites the first.
TEST_F(FleetTest, BackupsOfRadiosOnLikeNamedPortsAreKeptApart) {
    // The same serial number but different programs. If one backup replaced the other, its
    // contents would give it away.
    Radio& a = add_radio({}, with_serial(old_program, 0x12, 0x34, 0x56));
    Radio& b = add_radio({}, with_serial(program, 0x12, 0x34, 0x56));
    std::filesystem::create_directories(path("shelf1"));
    std::filesystem::create_directories(path("shelf2"));
    // Both links end in the same name, radio, and differ just in the directory. Neither the serial
    // number nor the last part of the port name can keep the backups apart.
    std::filesystem::create_symlink(a.port(), path("shelf1/radio"));
    std::filesystem::create_symlink(b.port(), path("shelf2/radio"));
    const ToolRun run = run_quiet({"program", program_file(), "--port", path("shelf1/radio"), "--port", path("shelf2/radio")});
    SCOPED_TRACE(run.out + run.err + progress);
    ASSERT_EQ(run.status, 0);
    // The rows are looked up by the link paths, as the summary names a port the way it was given
    // and not by the device behind the link.
    const auto row_a = row_of(run.out, path("shelf1/radio")), row_b = row_of(run.out, path("shelf2/radio"));
    ASSERT_TRUE(row_a && row_b);
    EXPECT_NE(row_a->backup, row_b->backup);
    EXPECT_EQ(image_of_file(row_a->backup), a.before);
    EXPECT_EQ(image_of_file(row_b->backup), b.before);
    EXPECT_EQ(backup_files().size(), 2u);
}

// Usage errors and unreadable programs: status 2, one line, nothing sent.
TEST_F(FleetTest, UsageErrorsSendNothing) {
    // The one radio that the cases name as their port. It must not have received a single frame
    // when they have all run.
    Radio& r = add_radio();
    // The file's program marked as the other family's.
    LoadedProgram loaded;
    std::string error;
    ASSERT_TRUE(tool::read_rom(program_file(), loaded, error)) << error;
    // The file is well formed apart from this byte, so it is refused for its family and not for
    // its format. The header texts are carried over below for the same reason.
    loaded.image[bytemap::DATA_KIND.offset] = program_family().checks_data_kind ? 0 : 1;
    ProgramHeader header{};
    for (int line = 0; line < HEADER_TEXT_LINES; ++line) std::memcpy(*header_text_line(header, line), loaded.lines[line], sizeof(HeaderText));
    tool_test::write_file(path("OTHER.ROM"), format_program_file(header, loaded.image));
    tool_test::write_file(path("GARBAGE.ROM"), "not a program\n");
    tool_test::write_file(path("UNREADABLE.ROM"), tool_test::read_file(program_file()));
    chmod(path("UNREADABLE.ROM").c_str(), 0);
    // A directory can often be opened like a file and fails only when read, so it is a case apart
    // from the missing and the unreadable file.
    std::filesystem::create_directory(path("DIRECTORY.ROM"));
    const bool root = geteuid() == 0;  // reads whatever the mode says

    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"program without --port", {"program", program_file()}},
        {"verify without --port", {"verify", program_file()}},
        {"read without -o", {"read", "--port", r.port()}},
        {"clone without --from", {"clone", "--port", r.port()}},
        {"--mode 2", {"program", program_file(), "--port", r.port(), "--mode", "2"}},
        {"a program of the other family", {"program", path("OTHER.ROM"), "--port", r.port()}},
        {"a missing file", {"program", path("MISSING.ROM"), "--port", r.port()}},
        {"not a program file", {"program", path("GARBAGE.ROM"), "--port", r.port()}},
        {"verify, a missing file", {"verify", path("MISSING.ROM"), "--port", r.port()}},
        {"an unreadable file", {"program", path("UNREADABLE.ROM"), "--port", r.port()}},
        {"a directory", {"program", path("DIRECTORY.ROM"), "--port", r.port()}},
    };
    for (const auto& c : cases) {
        // For root the file with mode 0 opens normally, and the command would go on to program the
        // radio.
        if (root && std::string(c.name) == "an unreadable file") continue;
        SCOPED_TRACE(c.name);
        const ToolRun run = run_quiet(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Exactly one line end: the error is one line, with no usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("qd6tool: ", 0), 0u) << run.err;
        // With no progress reported, the command has ended before the first phase on any port.
        EXPECT_EQ(progress, "") << "no port opened";
    }
    // Checked once after the loop, so it covers all the cases together.
    EXPECT_TRUE(r.sim->frames().empty());
    EXPECT_TRUE(backup_files().empty());

    // The same through qd6tool, which chooses the family build first.
    const std::string other_family(1, static_cast<char>(std::tolower(tool_test::other_family().letter)));
    // The last case asks for the other family with a good file of this one. The option must not
    // make the tool send a program to a radio of the wrong family.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } chosen[] = {
        {"program without --port", {"program", program_file()}},
        {"a missing file", {"program", path("MISSING.ROM"), "--port", r.port()}},
        {"not a program file", {"program", path("GARBAGE.ROM"), "--port", r.port()}},
        {"--family of the other build", {"program", "--family", other_family, program_file(), "--port", r.port()}},
    };
    for (const auto& c : chosen) {
        SCOPED_TRACE(c.name);
        // A separate process, with its own state directory, so the choice of family is tested from
        // the command line on and nothing is shared with the model in this process.
        ChildTool tool(c.args, state_home());
        const ChildRun run = tool.finish(60000);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Asked again because the child processes were given the same port and could have reached the
    // radio too.
    EXPECT_TRUE(r.sim->frames().empty());
}

}  // namespace
}  // namespace fleet_test
