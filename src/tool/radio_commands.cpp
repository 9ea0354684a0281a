#include "tool/radio_commands.hpp"

#include <cstdio>
#include <cstring>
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
#include "tool/ports.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/radio_report.hpp"
#include "tool/radio_run.hpp"
#include "tool/settings.hpp"
#include "tool/show.hpp"
#include "tool/write_plan.hpp"

namespace tool {
namespace {

using Runs = std::vector<std::unique_ptr<PortRun>>;

void set_header_text(HeaderText& text, const std::string& value) {
    std::memset(text, ' ', HEADER_TEXT_LENGTH);
    std::memcpy(text, value.data(), std::min<size_t>(value.size(), HEADER_TEXT_LENGTH));
    text[HEADER_TEXT_LENGTH] = '\0';
}

ProgramHeader blank_header() {
    ProgramHeader h {};
    for (HeaderText* t : {&h.name, &h.address[0], &h.address[1], &h.telephone, &h.comment[0], &h.comment[1],
                          &h.comment[2], &h.comment[3]})
        set_header_text(*t, "");
    return h;
}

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
int load_program_to_send(const std::string& path, std::ostream& err) {
    LoadedProgram file;
    std::string error;
    if (!read_rom(path, file, error)) {
        err << "qd6tool: " << printable(path) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    if (family_of_image(file.image) != family::LETTER) {
        err << "qd6tool: " << printable(path) << ": a program of the other family (run qd6tool, which chooses; "
            << "qd6tool restore puts a backup back as it is)\n";
        return EXIT_USAGE;
    }
    reset_whole_program();
    take_rom(file);
    encode_image();
    return EXIT_OK;
}

// The radio-facing checks of a run that sends a program.
int check_program_to_send(const Options& o, std::ostream& err) {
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

Job program_job(const Options& o, const uint8_t (&image)[IMAGE_SIZE]) {
    Job job;
    job.kind = Job::Kind::program;
    job.image = &image;
    job.program = initial_data;
    job.mode = o.mode;
    job.backup = !o.no_backup;
    job.all_blocks = true;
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
    if (!warning.empty()) err << "qd6tool: warning: " << printable(warning) << "\n";
    return EXIT_OK;
}

int program_ports(const Options& o, const std::vector<std::string>& ports, const uint8_t (&image)[IMAGE_SIZE],
                  std::ostream& out, std::ostream& err) {
    const Job job = program_job(o, image);
    if (int rc = check_backups(job, err); rc != EXIT_OK) return rc;
    return finish(run_on_ports(ports, job), job, o, out);
}

// True when a radio read holds the model, band and step the program is for,
// as PROGRAM RADIO's model check reads them.
bool same_kind_as_program(const uint8_t (&image)[IMAGE_SIZE], const InitialData& program) {
    ModelCheckBytes bytes;
    for (int i = 0; i < MODEL_CHECK_BYTES; ++i) bytes[i] = image[MODEL_CHECK_ADDRESSES[i]];
    return same_kind_of_radio(bytes, program);
}

// The family D data-kind question of READ RADIO, without a screen.
bool accept_data_kind(const PortRun& r, bool force, std::ostream& err) {
    if (!family::IS_D || is_family_d_data(r.image) || force) return true;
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

struct Verdict {
    std::vector<Change> settings;
    std::vector<ByteDifference> bytes;
};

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
    out << "[";
    for (size_t i = 0; i < runs.size(); ++i) {
        const PortRun& r = *runs[i];
        out << (i ? ",\n " : "\n ") << "{\"port\": " << json_string(r.port) << ", \"serial\": " << json_string(r.serial)
            << ", \"result\": " << json_string(r.result) << ", \"same\": " << (r.ok ? "true" : "false")
            << ", \"differences\": [";
        const Verdict& v = verdicts[i];
        for (size_t k = 0; k < v.settings.size(); ++k)
            out << (k ? "," : "") << "{\"label\": " << json_string(v.settings[k].label)
                << ", \"file\": " << json_string(v.settings[k].from) << ", \"radio\": " << json_string(v.settings[k].to)
                << "}";
        out << "], \"bytes\": [";
        for (size_t k = 0; k < v.bytes.size(); ++k)
            out << (k ? "," : "") << "{\"address\": " << json_string(address_text(v.bytes[k].address))
                << ", \"file\": " << json_string(byte_text(v.bytes[k].sent))
                << ", \"radio\": " << json_string(byte_text(v.bytes[k].radio)) << "}";
        out << "]}";
    }
    out << "\n]\n";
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
        if (v.bytes.size() > BYTES_LISTED)
            out << port << ": and " << v.bytes.size() - BYTES_LISTED << " more bytes\n";
    }
}

}  // namespace

int run_ports(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<PortInfo> ports = list_serial_ports();
    std::vector<std::string> problems;
    if (const std::string file = ports_file_path(); !file.empty()) {
        for (PortInfo& p : network_ports_from(file, problems)) ports.push_back(std::move(p));
    }
    for (const std::string& p : problems) err << "qd6tool: " << printable(p) << "\n";
    out << (o.json ? format_ports_json(ports) : format_ports_text(ports));
    return problems.empty() ? EXIT_OK : EXIT_PROBLEM;
}

int run_read(const Options& o, std::ostream& out, std::ostream& err) {
    const Job job = read_job();
    auto runs = run_on_ports(o.ports, job);
    PortRun& r = *runs.front();
    if (!r.ok) return finish(runs, job, o, out);
    if (!image_looks_programmed(r.image)) {
        err << "qd6tool: " << printable(r.port) << ": " << radio_outcome_name(RadioOutcome::read_data_error)
            << ": the radio holds erased bytes where a programmed radio has none; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (!accept_data_kind(r, o.force, err)) return EXIT_PROBLEM;
    ProgramHeader header = blank_header();
    set_header_text(header.name, o.name);
    set_header_text(header.address[0], o.address);
    set_header_text(header.comment[0], o.comment);
    std::string error;
    if (!write_whole_file(o.output, format_program_file(header, r.image), error)) {
        err << "qd6tool: " << printable(o.output) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    out << printable(r.port) << ": read, serial number " << r.serial << ", written to " << printable(o.output) << "\n";
    return EXIT_OK;
}

int run_program(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = check_ports(o.ports, err); rc != EXIT_OK) return rc;
    if (int rc = load_program_to_send(o.inputs[0], err); rc != EXIT_OK) return rc;
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    return program_ports(o, o.ports, image, out, err);
}

int run_clone(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<std::string> all = o.ports;
    all.insert(all.begin(), o.from);
    if (int rc = check_ports(all, err); rc != EXIT_OK) return rc;
    auto source = run_on_ports({o.from}, read_job());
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
    if (is_family_d_data(s.image) != family::IS_D) {
        err << "qd6tool: " << from << ": the radio holds family " << (is_family_d_data(s.image) ? 'D' : 'A')
            << " data: run qd6tool clone --family " << (is_family_d_data(s.image) ? 'd' : 'a') << "\n";
        return EXIT_USAGE;
    }
    std::memcpy(radio_image, s.image, sizeof radio_image);
    decode_image();
    encode_image();
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    out << from << ": read, serial number " << s.serial << "\n";
    return program_ports(o, o.ports, image, out, err);
}

int run_verify(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = check_ports(o.ports, err); rc != EXIT_OK) return rc;
    if (int rc = load_program_to_send(o.inputs[0], err); rc != EXIT_OK) return rc;
    static uint8_t sent[IMAGE_SIZE];
    std::memcpy(sent, radio_image, sizeof sent);
    std::vector<FlatValue> sides[2];
    sides[0] = sent_settings();
    const InitialData file_kind = initial_data;
    auto runs = run_on_ports(o.ports, read_job());
    std::vector<Verdict> verdicts(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        PortRun& r = *runs[i];
        if (!r.ok) continue;
        // A radio the program would not be sent to is not "the same", whatever its settings.
        if (o.mode == 0 && !same_kind_as_program(r.image, file_kind)) {
            r.ok = false;
            r.result = radio_outcome_name(RadioOutcome::model_unmatch);
            continue;
        }
        std::memcpy(radio_image, r.image, sizeof radio_image);
        decode_image();
        sides[1] = sent_settings();
        Verdict& v = verdicts[i];
        v.settings = compare_values(sides);
        // Every byte the program would write counts, those no setting shows too.
        v.bytes = differing_bytes(sent, r.image, o.mode);
        r.ok = v.settings.empty() && v.bytes.empty();
        r.result = !v.settings.empty() ? std::to_string(v.settings.size()) + " settings differ"
                   : !v.bytes.empty()  ? std::to_string(v.bytes.size()) + " bytes differ"
                                       : "same as the file";
    }
    if (o.json) {
        print_verify_json(runs, verdicts, out);
    } else {
        print_verify_text(runs, verdicts, out);
        print_summary(runs, "", false, out);
    }
    for (const auto& r : runs)
        if (!r->ok) return EXIT_PROBLEM;
    return EXIT_OK;
}

int run_history(const Options&, std::ostream&, std::ostream& err) {
    err << "qd6tool: history: not built yet\n";
    return EXIT_USAGE;
}

int run_roster_check(const Options&, std::ostream&, std::ostream& err) {
    err << "qd6tool: roster check: not built yet\n";
    return EXIT_USAGE;
}

int run_restore(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.inputs.empty()) {
        err << "qd6tool: restore: give the backup file\n";
        return EXIT_USAGE;
    }
    LoadedProgram backup;
    std::string error;
    if (!read_rom(o.inputs[0], backup, error)) {
        err << "qd6tool: " << printable(o.inputs[0]) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, backup.image, sizeof image);
    Job job;
    job.kind = Job::Kind::restore;
    job.image = &image;
    job.mode = 1;
    job.backup = false;
    job.force = o.force;
    job.state_dir = state_directory();
    job.started = std::time(nullptr);
    auto runs = run_on_ports(o.ports, job);
    // A radio stopped half-way gets the same command again.
    for (auto& r : runs) r->backup = o.inputs[0];
    return finish(runs, job, o, out);
}

}  // namespace tool
