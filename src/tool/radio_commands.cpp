/*
 * Carries out the commands that deal with ports, radios, the history and the roster. run_program()
 * and run_clone() prepare the image in the working model, copy it to a buffer of their own and
 * hand it to program_ports(), which runs the ports, records the results and prints them. The
 * working model is a set of globals shared by loading, cloning and verifying, so whatever is
 * needed later has to be copied out before the next decode. Each port's outcome stays in its
 * PortRun, from which history, summary and exit code are taken.
 */
#include "tool/radio_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstring>
#include <mutex>
#include <ctime>
#include <memory>
#include <ostream>
#include <vector>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "link/radio_steps.hpp"
#include "storage/program_file.hpp"
#include "tool/backup.hpp"
#include "tool/commands.hpp"
#include "tool/diff.hpp"
#include "tool/ports.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/radio_report.hpp"
#include "tool/radio_run.hpp"
#include "tool/roster.hpp"
#include "tool/history.hpp"
#include "tool/json.hpp"
#include "tool/settings.hpp"
#include "tool/write_plan.hpp"

namespace tool {
namespace {

using Runs = std::vector<std::unique_ptr<PortRun>>;

// Filling with blanks first pads a short value, and a longer one is cut at HEADER_TEXT_LENGTH. The
// zero goes to index HEADER_TEXT_LENGTH, so a HeaderText needs room for one char more than that.
void set_header_text(HeaderText& text, const std::string& value) {
    std::memset(text, ' ', HEADER_TEXT_LENGTH);
    std::memcpy(text, value.data(), std::min<size_t>(value.size(), HEADER_TEXT_LENGTH));
    text[HEADER_TEXT_LENGTH] = '\0';
}

// Each text becomes a full field of blanks instead of the zero bytes that value initialisation
// leaves.
ProgramHeader blank_header() {
    ProgramHeader h {};
    for (HeaderText* t : {&h.name, &h.address[0], &h.address[1], &h.telephone, &h.comment[0], &h.comment[1],
                          &h.comment[2], &h.comment[3]})
        set_header_text(*t, "");
    return h;
}

// One record per radio in the history; a history that cannot be written is
// a warning, and the radios' work still counts.
void record_history(const std::vector<const PortRun*>& runs, const std::string& command, std::ostream& err) {
    const std::string dir = state_directory();
    // Without a state directory there is no history, and that is no reason for a warning.
    if (dir.empty()) return;
    if (std::string made = make_directories(dir); !made.empty()) {
        err << "qd6tool: warning: history not written: " << printable(made) << "\n";
        return;
    }
    std::vector<HistoryRecord> records;
    for (const PortRun* rp : runs) {
        const PortRun& r = *rp;
        HistoryRecord h;
        // A run with no finishing time (0) is entered with the current time.
        h.when = r.finished_at ? r.finished_at : std::time(nullptr);
        h.port = r.port;
        h.serial = r.serial;
        // Runs whose family was not learned from the radio's data are entered under the family of
        // the program.
        h.family = std::string(1, r.family ? r.family : program_family().letter);
        h.command = command;
        h.result = r.result;
        h.ok = r.ok;
        // What was sent goes before what was read, so the digest of a programmed radio is that of
        // its new contents. A partial read gives no digest, as it would not stand for the radio's
        // whole program.
        if (r.sent) h.digest = program_digest(r.sent);
        else if (r.read_whole) h.digest = program_digest(r.image);
        // A negative block count is taken as 0 before the single bytes are added: -1 blocks and 3
        // bytes give 3, 12 blocks and 2 bytes give 14.
        h.blocks_written = std::max(r.blocks_written, 0) + r.bytes_written;
        h.backup = r.backup;
        h.roster_line = r.roster_line;
        h.seconds = r.seconds;
        records.push_back(h);
    }
    if (const std::string why = append_history(history_path(dir), records); !why.empty())
        err << "qd6tool: warning: history not written: " << printable(why) << "\n";
}

// Passes on borrowed pointers; `runs` keeps the ownership. The overload above takes pointers so
// that a watched radio can be recorded alone.
void record_history(const Runs& runs, const std::string& command, std::ostream& err) {
    std::vector<const PortRun*> all;
    for (const auto& r : runs) all.push_back(r.get());
    record_history(all, command, err);
}

// Ends a command: prints the results and gives its exit code, where one failed port is enough for
// EXIT_PROBLEM. With --json the warnings and radio states are left out, so that `out` gets nothing
// but the summary.
int finish(const Runs& runs, const Job& job, const Options& o, std::ostream& out) {
    print_summary(runs, backups_directory(job.state_dir), o.json, out);
    if (!o.json) {
        print_warnings(runs, out);
        print_radio_states(runs, out);
    }
    for (const auto& r : runs)
        if (!r->ok) return EXIT_PROBLEM;
    return EXIT_OK;
}

// ---- the program sent -----------------------------------------------------------

// The program of a .ROM file as PROGRAM RADIO sends it after LOAD: decoded
// into the working model and encoded again. (A backup goes back as it is,
// whatever its data mark: restore.)
int load_program_to_send(const std::string& path, std::ostream& err, LoadedProgram& file) {
    std::string error;
    if (!read_rom(path, file, error)) {
        err << "qd6tool: " << printable(path) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    // The family is compared before the file is taken into the working model, so a program of the
    // wrong family is not decoded.
    if (const char found = family_of_image(file.image); found != program_family().letter) {
        err << "qd6tool: " << printable(path) << ": a family " << found << " program, and --family names family "
            << program_family().letter << " (qd6tool restore puts a backup back as it is)\n";
        return EXIT_USAGE;
    }
    // The reset comes first so that nothing of an earlier program stays in the model. Encoding
    // comes last because the callers copy radio_image as the bytes to send.
    reset_whole_program();
    take_rom(file);
    encode_image();
    return EXIT_OK;
}

// The file's program, and with --roster each row's, before any port opens.
int load_programs_to_send(const Options& o, std::ostream& err, RosterImages& roster) {
    LoadedProgram file;
    if (int rc = load_program_to_send(o.inputs[0], err, file); rc != EXIT_OK) return rc;
    // Has to be set before build_roster(), which gets this struct.
    roster.take_template = o.roster_default;
    // The callers copy radio_image after this call and take it for the file's program, so building
    // the roster has to leave that program in place.
    return o.roster.empty() ? EXIT_OK : build_roster(o.roster, file, o.mode, roster, err);
}

// The radio-facing checks of a run that sends a program.
int check_program_to_send(const Options& o, std::ostream& err) {
    // group_count belongs to the working model, so this check is of use only after the program has
    // been loaded or decoded. Modes other than 0 pass without it.
    if (o.mode == 0 && group_count == 0) {
        err << "qd6tool: NO GROUP AVAILABLE: the program has no channels; nothing sent\n";
        return EXIT_PROBLEM;
    }
    return EXIT_OK;
}

// Refuses ports named twice before any is opened.
int check_ports(const std::vector<std::string>& ports, std::ostream& err) {
    if (const std::string twice = ports_named_twice(ports); !twice.empty()) {
        err << "qd6tool: " << twice << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

// The job points to `image` and does not copy it, so the array has to last until the ports are
// done; the callers pass static buffers. initial_data is read from the working model here, which
// means the program to send has to be the one in memory.
Job program_job(const Options& o, const uint8_t (&image)[IMAGE_SIZE]) {
    Job job;
    job.kind = Job::Kind::program;
    job.image = &image;
    job.program = initial_data;
    job.mode = o.mode;
    job.backup = !o.no_backup;
    job.all_blocks = o.all_blocks;
    job.watch = o.watch;
    job.state_dir = state_directory();
    job.started = std::time(nullptr);
    return job;
}

// The backups folder, made before any port is opened.
int check_backups(const Job& job, std::ostream& err) {
    if (!job.backup) return EXIT_OK;
    std::string warning;
    if (const std::string why = prepare_backups(job, warning); !why.empty()) {
        err << "qd6tool: " << printable(why) << "; nothing sent\n";
        return EXIT_USAGE;
    }
    // A warning alone lets the run go on; only a reason returned by prepare_backups() stops it.
    if (!warning.empty()) err << "qd6tool: warning: " << printable(warning) << "\n";
    return EXIT_OK;
}

int program_ports(const Options& o, const std::vector<std::string>& ports, const uint8_t (&image)[IMAGE_SIZE],
                  const RosterImages* roster, std::ostream& out, std::ostream& err) {
    Job job = program_job(o, image);
    // Null when no roster was given. Otherwise this too is a borrowed pointer, and the roster has
    // to outlast the run.
    job.roster = roster;
    if (int rc = check_backups(job, err); rc != EXIT_OK) return rc;
    if (o.watch) {
        // Each radio goes into the history as soon as it is done.
        std::mutex err_lock;
        const Runs runs = watch_ports(ports, job, o.again, [&](const PortRun& r) {
            // Lets one radio at a time through, so that two finishing together neither append to
            // the history at once nor mix their warnings in `err`.
            std::lock_guard lock(err_lock);
            record_history(std::vector<const PortRun*>{&r}, o.command, err);
        });
        // The callback has already recorded these radios; a record_history() here, as after
        // run_on_ports(), would enter them twice.
        return finish(runs, job, o, out);
    }
    const Runs runs = run_on_ports(ports, job);
    record_history(runs, o.command, err);
    return finish(runs, job, o, out);
}

// True when a radio read holds the model, band and step the program is for,
// as PROGRAM RADIO's model check reads them.
bool same_kind_as_program(const uint8_t (&image)[IMAGE_SIZE], const InitialData& program) {
    ModelCheckBytes bytes;
    // The check bytes are scattered over the image. They are gathered in the order of
    // MODEL_CHECK_ADDRESSES, and bytes[i] always belongs to address i of that table.
    for (int i = 0; i < MODEL_CHECK_BYTES; ++i) bytes[i] = image[MODEL_CHECK_ADDRESSES[i]];
    return same_kind_of_radio(bytes, program);
}

// Without --family, each radio read says its family by its data.
void learn_families(const Options& o, const Runs& runs) {
    // Call this before record_history() and accept_data_kind(), which both look at r->family.
    // Failed runs are passed over, as their image need not hold a complete read.
    if (!o.family_from_radio) return;
    for (const auto& r : runs)
        if (r->ok) r->family = family_of_image(r->image);
}

// The family D data-kind question of READ RADIO, without a screen (with
// --family d; a radio read without --family is of the family its data say).
bool accept_data_kind(const PortRun& r, bool force, std::ostream& err) {
    // One of these is enough to accept the data. A family already set in `r` was derived from the
    // same data by learn_families(), so there is nothing left to compare it with.
    if (r.family || !program_family().checks_data_kind || is_family_d_data(r.image) || force) return true;
    err << "qd6tool: " << printable(r.port)
        << ": *** WARNING KL640(EA) DATA ***: the radio holds data of the other family; "
           "nothing kept (--force keeps them, --family a reads them as family A)\n";
    return false;
}

Job read_job() {
    Job job;
    job.kind = Job::Kind::read;
    return job;
}

// ---- verify -------------------------------------------------------------------

// The settings PROGRAM RADIO sends: the radio holds no header, and its
// factory data (serial number, lot, alignment) are its own, left as they are
// by mode 0, so every radio of a fleet would differ from the file there.
std::vector<FlatValue> sent_settings() {
    std::vector<FlatValue> values;
    for (FlatValue& v : flatten(describe_program()))
        if (v.key.rfind("header.", 0) != 0 && v.key.rfind("factory.", 0) != 0) values.push_back(std::move(v));
    return values;
}

// The differences of one radio. Verdicts run parallel to the runs, entry i for run i, and stay
// empty for a radio that was not compared.
struct Verdict {
    std::vector<Change> settings;
    std::vector<ByteDifference> bytes;
};

// Pads to three digits, so address 10 reads "0x00A", in the style of the row keys from
// describe_raw().
std::string address_text(int a) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", a);
    return text;
}

std::string byte_text(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

void print_verify_json(const Runs& runs, const std::vector<Verdict>& verdicts, std::ostream& out) {
    json::Writer w;
    w.begin_array(json::Layout::lines);
    for (size_t i = 0; i < runs.size(); ++i) {
        const PortRun& r = *runs[i];
        w.begin_object(json::Layout::spaced).member("port", r.port).member("serial", r.serial);
        // For a radio that was not compared, "same" is false and both arrays below are empty;
        // "result" then holds the reason.
        w.member("result", r.result).member("same", r.ok);
        w.key("differences").begin_array();
        for (const Change& c : verdicts[i].settings)
            w.begin_object(json::Layout::spaced).member("label", c.label).member("file", c.from).member("radio", c.to).end();
        // The first end() closes "differences", so that "bytes" becomes a member of the radio's
        // object and not of that array.
        w.end().key("bytes").begin_array();
        for (const auto& b : verdicts[i].bytes) {
            w.begin_object(json::Layout::spaced).member("address", address_text(b.address));
            w.member("file", byte_text(b.sent)).member("radio", byte_text(b.radio)).end();
        }
        // Closes "bytes", then the object of this radio.
        w.end().end();
    }
    out << w.end().text() << "\n";
}

// Bytes are listed where no setting shows the difference.
constexpr size_t BYTES_LISTED = 16;

void print_verify_text(const Runs& runs, const std::vector<Verdict>& verdicts, std::ostream& out) {
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string port = printable(runs[i]->port);
        const Verdict& v = verdicts[i];
        for (const Change& c : v.settings) out << port << ": " << c.label << ": " << c.from << " -> " << c.to << "\n";
        if (!v.settings.empty()) continue;
        for (size_t k = 0; k < v.bytes.size() && k < BYTES_LISTED; ++k)
            out << port << ": byte " << address_text(v.bytes[k].address) << ": " << byte_text(v.bytes[k].sent) << " -> "
                << byte_text(v.bytes[k].radio) << "\n";
        // With 20 differing bytes the loop above lists 16 and this line adds "and 4 more bytes".
        if (v.bytes.size() > BYTES_LISTED)
            out << port << ": and " << v.bytes.size() - BYTES_LISTED << " more bytes\n";
    }
}

// Where the radio differs from the program it was to get: the settings, and
// every byte the program would write in `mode`, those no setting shows too.
Verdict compare_radio(PortRun& r, const uint8_t (&sent)[IMAGE_SIZE], int mode) {
    std::vector<FlatValue> sides[2];
    // decode_image() works on the global radio_image, so the two images take turns there.
    // Afterwards the working model holds the radio's settings and no longer the file's program.
    std::memcpy(radio_image, sent, sizeof radio_image);
    decode_image();
    sides[0] = sent_settings();
    std::memcpy(radio_image, r.image, sizeof radio_image);
    decode_image();
    sides[1] = sent_settings();
    Verdict v;
    // Side 0 is the program and side 1 the radio. The reports rely on this order when they print
    // `from` as the file's value and `to` as the radio's.
    v.settings = compare_values(sides);
    v.bytes = differing_bytes(sent, r.image, mode);
    // Either kind of difference fails the radio, but the result names bytes only when no setting
    // differs: 2 settings and 5 bytes give "2 settings differ".
    r.ok = v.settings.empty() && v.bytes.empty();
    r.result = !v.settings.empty() ? std::to_string(v.settings.size()) + " settings differ"
               : !v.bytes.empty()  ? std::to_string(v.bytes.size()) + " bytes differ"
                                   : "same as the file";
    return v;
}

}  // namespace

int run_ports(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<PortInfo> ports = list_serial_ports();
    std::vector<std::string> problems;
    // An empty path means there is no place to look for a ports file, and the list then has the
    // serial devices alone.
    if (const std::string file = ports_file_path(); !file.empty()) {
        for (PortInfo& p : network_ports_from(file, problems)) ports.push_back(std::move(p));
    }
    for (const std::string& p : problems) err << "qd6tool: " << printable(p) << "\n";
    out << (o.json ? format_ports_json(ports) : format_ports_text(ports));
    // Faults in the ports file change the exit code but not the output: the ports that could be
    // listed have been printed by now.
    return problems.empty() ? EXIT_OK : EXIT_PROBLEM;
}

int run_read(const Options& o, std::ostream& out, std::ostream& err) {
    const Job job = read_job();
    auto runs = run_on_ports(o.ports, job);
    // The family has to be known before the history is written, or the record would carry the
    // letter of the current program family.
    learn_families(o, runs);
    record_history(runs, "read", err);
    // Only the first run is looked at, so o.ports has to name a port.
    PortRun& r = *runs.front();
    if (!r.ok) return finish(runs, job, o, out);
    // A transfer can succeed and still bring erased data. This test and the next come before the
    // file is written, so a refused read leaves an existing output file alone. The history already
    // has its record of the read.
    if (!image_looks_programmed(r.image)) {
        err << "qd6tool: " << printable(r.port) << ": " << radio_outcome_name(RadioOutcome::read_data_error)
            << ": the radio holds erased bytes where a programmed radio has none; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (!accept_data_kind(r, o.force, err)) return EXIT_PROBLEM;
    // A radio holds no header texts, so the name, address and comment come from the options and
    // the other fields stay blank.
    ProgramHeader header = blank_header();
    set_header_text(header.name, o.name);
    set_header_text(header.address[0], o.address);
    set_header_text(header.comment[0], o.comment);
    std::string error;
    // The image goes into the file as it was read, without a pass through decode_image() and
    // encode_image(), so bytes no setting covers are kept too.
    if (!write_whole_file(o.output, format_program_file(header, r.image), error)) {
        err << "qd6tool: " << printable(o.output) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    out << printable(r.port) << ": read, serial number " << r.serial << ", written to " << printable(o.output) << "\n";
    return EXIT_OK;
}

int run_program(const Options& o, std::ostream& out, std::ostream& err) {
    // Duplicate ports, an unusable file or roster and a program without channels are all refused
    // before a port is opened.
    if (int rc = check_ports(o.ports, err); rc != EXIT_OK) return rc;
    static RosterImages roster;
    if (int rc = load_programs_to_send(o, err, roster); rc != EXIT_OK) return rc;
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    // The job refers to this buffer throughout the run. Being a copy, it does not change when
    // radio_image is decoded into or encoded again.
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    return program_ports(o, o.ports, image, o.roster.empty() ? nullptr : &roster, out, err);
}

int run_clone(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<std::string> all = o.ports;
    // The source joins the targets for the check, so a port named as both is refused as named
    // twice.
    all.insert(all.begin(), o.from);
    if (int rc = check_ports(all, err); rc != EXIT_OK) return rc;
    auto source = run_on_ports({o.from}, read_job());
    learn_families(o, source);
    // Recorded before the result is judged, so a failed read of the source shows in the history as
    // well. The separate command text keeps it from counting as a "clone" that wrote a radio.
    record_history(source, "clone (source)", err);
    PortRun& s = *source.front();
    const std::string from = printable(s.port);
    if (!s.ok) {
        err << "qd6tool: " << from << ": " << printable(s.result) << "; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (!image_looks_programmed(s.image)) {
        err << "qd6tool: " << from << ": " << radio_outcome_name(RadioOutcome::read_data_error) << "; nothing written\n";
        return EXIT_PROBLEM;
    }
    // Without --family the source's data say the family of the program cloned.
    const char found = family_of_image(s.image);
    // s.family is set only without --family. The program family then follows the source, and
    // `found` can only be 'A' or 'D', as family_of_image() gives no other letter. With --family
    // the family stays as chosen, and other data are refused below.
    if (s.family) set_program_family(*family::by_letter(found));
    if (found != program_family().letter) {
        // The letter is printed in lower case, as the option is written: 'D' - 'A' + 'a' is 'd'.
        err << "qd6tool: " << from << ": the radio holds family " << found << " data: run qd6tool clone --family "
            << static_cast<char>(found - 'A' + 'a') << "\n";
        return EXIT_USAGE;
    }
    // Decoding fills the working model, from which the channel check and program_job() read
    // group_count and initial_data. Encoding then produces the bytes to send, as
    // load_program_to_send() does for a file.
    std::memcpy(radio_image, s.image, sizeof radio_image);
    decode_image();
    encode_image();
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    // With --json standard output is the summary alone, for a script to read.
    (o.json ? err : out) << from << ": read, serial number " << s.serial << "\n";
    return program_ports(o, o.ports, image, nullptr, out, err);
}

int run_verify(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = check_ports(o.ports, err); rc != EXIT_OK) return rc;
    static RosterImages roster;
    if (int rc = load_programs_to_send(o, err, roster); rc != EXIT_OK) return rc;
    // compare_radio() replaces radio_image and the working model for each radio. The file's image
    // and its initial_data are therefore copied before the loop, or the second radio would be
    // compared with the first.
    static uint8_t file_image[IMAGE_SIZE];
    std::memcpy(file_image, radio_image, sizeof file_image);
    const InitialData file_kind = initial_data;
    auto runs = run_on_ports(o.ports, read_job());
    std::vector<Verdict> verdicts(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        PortRun& r = *runs[i];
        // Keeps the result of the failed read as the reason shown and leaves the verdict empty.
        if (!r.ok) continue;
        // A radio the program would not be sent to is not "the same", whatever its settings.
        if (o.mode == 0 && !same_kind_as_program(r.image, file_kind)) {
            r.ok = false;
            r.result = radio_outcome_name(RadioOutcome::model_unmatch);
            continue;
        }
        // The program the radio was to get: its roster row's, else the file's.
        const uint8_t* sent = file_image;
        if (!o.roster.empty()) {
            // The serial number the radio itself reported picks the row, not the port it is on. A
            // radio without a row fails instead of being compared with the file's program.
            auto row = roster.by_serial.find(r.serial);
            if (row == roster.by_serial.end()) {
                r.ok = false;
                r.result = "not in the roster";
                continue;
            }
            // Borrowed from the roster, which keeps the ownership of the row's image.
            sent = row->second.image.get();
            r.roster_line = row->second.line;
        }
        // `sent` is a plain pointer because it may refer to the static array or to a roster row.
        // The cast gives it back the array type that compare_radio() takes, so both have to hold
        // IMAGE_SIZE bytes.
        verdicts[i] = compare_radio(r, *reinterpret_cast<const uint8_t(*)[IMAGE_SIZE]>(sent), o.mode);
    }
    // Comes after the loop because the comparison sets r.ok, r.result and the roster line that go
    // into the record.
    record_history(runs, "verify", err);
    if (o.json) {
        print_verify_json(runs, verdicts, out);
    } else {
        print_verify_text(runs, verdicts, out);
        // Verifying makes no backups, so there is no folder to name.
        print_summary(runs, "", false, out);
    }
    for (const auto& r : runs)
        if (!r->ok) return EXIT_PROBLEM;
    return EXIT_OK;
}

// ---- history ------------------------------------------------------------------

namespace {

std::vector<HistoryRecord> history_records(std::ostream& err) {
    Problems warnings;
    const std::string dir = state_directory();
    const std::string file = history_path(dir);
    // Without a state directory the list is empty and no file is read. Warnings about single lines
    // are printed, and the records that could be read still count.
    std::vector<HistoryRecord> records = dir.empty() ? std::vector<HistoryRecord>{} : read_history(file, warnings);
    for (const Problem& w : warnings) err << "qd6tool: warning: " << problem_line(printable(file), w) << "\n";
    return records;
}

void print_history_json(const std::vector<HistoryRecord>& records, std::ostream& out) {
    json::Writer w;
    w.begin_array(json::Layout::lines);
    for (const HistoryRecord& r : records) write_history_record(w, r);
    out << w.end().text() << "\n";
}

// TIME  SERIAL  COMMAND  RESULT  BLOCKS  PORT, in 80 columns.
void print_history_table(const std::vector<HistoryRecord>& records, std::ostream& out) {
    char line[512];
    std::snprintf(line, sizeof line, "%-19s  %-6s  %-7s  %-18s %6s  %s\n", "TIME", "SERIAL", "COMMAND", "RESULT", "BLOCKS",
                  "PORT");
    out << line;
    for (const HistoryRecord& r : records) {
        // The widths pad but do not cut: a result longer than 18 characters pushes the columns
        // after it to the right. A radio whose serial number is unknown shows "-".
        std::snprintf(line, sizeof line, "%-19s  %-6s  %-7s  %-18s %6d  %s\n", history_time_text(r.when).c_str(),
                      r.serial.empty() ? "-" : r.serial.c_str(), printable(r.command).c_str(), printable(r.result).c_str(),
                      r.blocks_written, printable(r.port).c_str());
        out << line;
    }
}

// Tells which records restore may choose from. The "clone (source)" record of a clone does not
// match, as that radio was only read.
bool written_with_backup(const HistoryRecord& r) {
    return (r.command == "program" || r.command == "clone") && !r.backup.empty();
}

}  // namespace

int run_history(const Options& o, std::ostream& out, std::ostream& err) {
    std::optional<std::time_t> since;
    // Empty means no lower limit. The assignment inside the condition leaves `since` set for the
    // filter below when the text parses and ends the command when it does not.
    if (!o.since.empty() && !(since = parse_history_time(o.since, false))) {
        err << "qd6tool: --since " << printable(o.since) << ": a date YYYY-MM-DD, or YYYY-MM-DD HH:MM[:SS]\n";
        return EXIT_USAGE;
    }
    const std::string serial = o.serial.empty() ? "" : roster_serial(o.serial);
    std::vector<HistoryRecord> shown;
    // The filters add up: a record has to pass each one given. A record made exactly at `since` is
    // kept.
    for (const HistoryRecord& r : history_records(err)) {
        if (!o.serial.empty() && r.serial != serial) continue;
        if (!o.port_filter.empty() && r.port != o.port_filter.front()) continue;
        if (since && r.when < *since) continue;
        shown.push_back(r);
    }
    // Newest first. The stable sort keeps records of the same second in the order the history has
    // them.
    std::stable_sort(shown.begin(), shown.end(), [](const HistoryRecord& a, const HistoryRecord& b) { return a.when > b.when; });
    if (o.json)
        print_history_json(shown, out);
    else
        print_history_table(shown, out);
    return EXIT_OK;
}

int run_roster_check(const Options& o, std::ostream& out, std::ostream& err) {
    RosterImages roster;
    // Building the images of all rows is the check itself: a row that cannot be taken ends the
    // command here. No port is involved.
    if (int rc = load_programs_to_send(o, err, roster); rc != EXIT_OK) return rc;
    out << printable(o.roster) << ": " << roster.by_serial.size() << (roster.by_serial.size() == 1 ? " radio" : " radios")
        << ", every row as import takes it\n";
    return EXIT_OK;
}

namespace {

// The backup taken before the program chosen: with --at the last one written
// at or before that time, else the last of all.
std::string backup_from_history(const Options& o, std::ostream& err) {
    // An empty return means that no backup was found and that the reason has already been printed.
    const std::string serial = roster_serial(o.serial);
    if (serial.empty()) {
        err << "qd6tool: restore: give the backup file, or --serial with the radio's serial number\n";
        return "";
    }
    std::optional<std::time_t> at;
    if (!o.at.empty() && !(at = parse_history_time(o.at, true))) {
        err << "qd6tool: --at " << printable(o.at) << ": a date YYYY-MM-DD, or YYYY-MM-DD HH:MM[:SS]\n";
        return "";
    }
    // Points into `records`, so that vector has to stay unchanged until the path is copied out at
    // the return.
    const HistoryRecord* chosen = nullptr;
    const std::vector<HistoryRecord> records = history_records(err);
    // Needs no sorted history. With >= the later entry wins among equal times: of the times 10,
    // 20, 20 and 30 with a limit of 20, the third record's predecessor in time order loses and the
    // second 20 is chosen.
    for (const HistoryRecord& r : records)
        if (r.serial == serial && written_with_backup(r) && (!at || r.when <= *at) && (!chosen || r.when >= chosen->when))
            chosen = &r;
    if (!chosen) {
        err << "qd6tool: no backup of the radio " << serial << " in the history" << (at ? " at or before " + o.at : "")
            << " (qd6tool history --serial " << serial << ")\n";
        return "";
    }
    return chosen->backup;
}

}  // namespace

int run_restore(const Options& o, std::ostream& out, std::ostream& err) {
    std::string file = o.inputs.empty() ? "" : o.inputs[0];
    // A file given on the command line goes before the history. When the history yields none, the
    // message is already out and only the exit code is left to give.
    if (file.empty() && (file = backup_from_history(o, err)).empty()) return EXIT_USAGE;
    LoadedProgram backup;
    std::string error;
    if (!read_rom(file, backup, error)) {
        err << "qd6tool: " << printable(file) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    // The serial number inside the image decides, not the file's name. For a path from the history
    // this also catches a file that has since been replaced by another radio's backup. --force
    // skips the comparison.
    if (!o.serial.empty() && serial_number_text(&backup.image[bytemap::SERIAL_NUMBER.offset]) != roster_serial(o.serial) &&
        !o.force) {
        err << "qd6tool: " << printable(file) << ": the backup of another serial number; nothing sent\n";
        return EXIT_USAGE;
    }
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, backup.image, sizeof image);
    // The image is handed over as the file holds it, without the decoding and encoding that
    // run_program() does, and no backup is taken of what the radio holds now.
    Job job;
    job.kind = Job::Kind::restore;
    job.image = &image;
    job.mode = 1;
    job.backup = false;
    job.force = o.force;
    job.state_dir = state_directory();
    job.started = std::time(nullptr);
    auto runs = run_on_ports(o.ports, job);
    // Written before the backup path is filled in below, so the file being restored is not entered
    // by that assignment as a backup of this run.
    record_history(runs, "restore", err);
    // A radio stopped half-way gets the same command again.
    for (auto& r : runs) r->backup = file;
    return finish(runs, job, o, out);
}

}  // namespace tool
