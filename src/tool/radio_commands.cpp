#include "tool/radio_commands.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "link/radio_steps.hpp"
#include "platform/clock.hpp"
#include "platform/named_line.hpp"
#include "platform/process.hpp"
#include "platform/serial.hpp"
#include "platform/whole_files.hpp"
#include "storage/program_file.hpp"
#include "tool/backup.hpp"
#include "tool/commands.hpp"
#include "tool/fleet_view.hpp"
#include "tool/ports.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/show.hpp"

namespace tool {
namespace {

constexpr int ALL_BLOCKS = IMAGE_SIZE / LINK_BLOCK_SIZE;
constexpr int PROGRAM_BLOCKS = (IMAGE_SIZE - 0x040) / LINK_BLOCK_SIZE;

// ---- Ctrl-C: every port finishes or gives up its block, then stops --------

std::atomic<bool> g_stop{false};
std::atomic<int> g_interrupts{0};

void on_stop_request() {
    // A second Ctrl-C does not wait for the blocks under way.
    if (g_interrupts.fetch_add(1) >= 1) {
        platform::restore_serial_ports_for_exit();
        std::_Exit(130);
    }
    g_stop.store(true);
}

// A run starts with no stop asked for, before the requests are taken.
struct FreshStop {
    FreshStop() {
        g_stop = false;
        g_interrupts = 0;
    }
};

// The requests that end a run stop it cleanly while it lasts.
class StopOnSignals : FreshStop {
    platform::StopRequestGuard guard_{on_stop_request};
};

// ---- one radio ---------------------------------------------------------------

enum class Touched { no, partly, fully };

struct PortRun {
    std::string port;
    std::string serial;          // the radio's serial number, as its factory data hold it
    std::string result = "not started";
    bool ok = false;
    Touched touched = Touched::no;
    int retries = 0;
    double seconds = 0;
    std::string backup;          // the file its program before the write went to
    uint8_t image[IMAGE_SIZE] {};  // what was read from it
    bool read_whole = false;
};

// What every radio of a run gets.
struct Job {
    enum class Kind { program, read } kind = Kind::program;
    const uint8_t (*image)[IMAGE_SIZE] = nullptr;  // the program sent
    InitialData program {};                        // its factory data, for the model check
    int mode = 0;
    bool backup = true;
    std::string state_dir;
    std::time_t started = 0;
};

std::string serial_number_text(const uint8_t* bcd) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", bcd[0], bcd[1], bcd[2]);
    return text;
}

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

// The platform's file replacement works in the current directory, which all
// threads share: one file at a time.
std::mutex g_disk;

bool write_program_text(const std::string& path, const ProgramHeader& header, const uint8_t (&image)[IMAGE_SIZE],
                        std::string& error) {
    std::lock_guard lock(g_disk);
    return write_whole_file(path, format_program_file(header, image), error);
}

// The radio's program as it was, before anything is written to it.
bool save_backup(PortRun& r, const Job& job, std::string& error) {
    const std::string dir = job.state_dir.empty() ? "" : job.state_dir + "/backups";
    if (dir.empty()) {
        error = "no state directory for backups (set XDG_STATE_HOME or HOME)";
        return false;
    }
    {
        std::lock_guard lock(g_disk);
        if (std::string made = make_directories(dir); !made.empty()) {
            error = made;
            return false;
        }
    }
    ProgramHeader header = blank_header();
    set_header_text(header.name, "BACKUP " + r.serial);
    set_header_text(header.address[0], r.port);
    // Never over another backup: two ports whose names end alike, with radios
    // of one serial number, get backups of their own in the same second.
    const std::string first = backup_path(job.state_dir, job.started, r.port, r.serial);
    std::string path = first;
    std::lock_guard lock(g_disk);
    for (int n = 2; platform::path_exists(path); ++n)
        path = first.substr(0, first.size() - 4) + "-" + std::to_string(n) + ".ROM";
    if (!write_whole_file(path, format_program_file(header, r.image), error)) return false;
    r.backup = path;
    return true;
}

// A line's reason without the port's name in front: the summary shows the port.
std::string without_port(std::string why, const std::string& port) {
    const std::string prefix = port + ": ";
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    return why;
}

// Why a transfer on the line ended: the line's own reason when it went away.
std::string line_failure(const platform::NamedLine& line, const LinkSession& s, RadioOutcome outcome) {
    if (!s.line_gone()) return radio_outcome_name(outcome);
    const std::string why = without_port(line.error(), line.path());
    return why.empty() ? "device disconnected" : why;
}

class RadioWork {
public:
    RadioWork(size_t index, PortRun& run, const Job& job, FleetView& view)
        : index_(index), r_(run), job_(job), view_(view) {}

    void operator()() {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        r_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        view_.finish(index_, r_.result);
    }

private:
    void phase(const char* name, int blocks) {
        blocks_ = 0;
        view_.set_phase(index_, name, blocks);
    }

    void work() {
        phase("opening", 0);
        platform::NamedLine line;
        if (!line.open(r_.port)) {
            r_.result = without_port(line.error(), r_.port);
            return;
        }
        LinkSession session(line, platform::clock(), [this](int) { view_.set_blocks(index_, ++blocks_, retries()); });
        session_ = &session;
        session.set_stop_flag(&g_stop);
        if (job_.kind == Job::Kind::read)
            read_radio(line, session);
        else
            program_radio(line, session);
        r_.retries = session.retries();
        if (session.wrote()) r_.touched = r_.ok ? Touched::fully : Touched::partly;
        session_ = nullptr;
    }

    int retries() const { return session_ ? session_->retries() : 0; }

    RadioProcedures procedures(LinkSession& s) {
        return {
            .read_byte = [&s](uint16_t a, uint8_t& v) { return s.read_byte(a, v); },
            .write_byte = [&s](uint16_t a, uint8_t v) { return s.write_byte(a, v); },
            .write_image = [this, &s](int mode) {
                phase("writing", mode == 0 ? PROGRAM_BLOCKS : ALL_BLOCKS);
                return s.write_image(*job_.image, mode);
            },
        };
    }

    bool read_whole(const platform::NamedLine& line, LinkSession& s, const char* name) {
        phase(name, ALL_BLOCKS);
        RadioOutcome o = block_transfer_outcome(s.read_image(r_.image), RadioOutcome::read_error);
        if (o != RadioOutcome::done) {
            r_.result = line_failure(line, s, o);
            return false;
        }
        r_.read_whole = true;
        r_.serial = serial_number_text(&r_.image[bytemap::SERIAL_NUMBER.offset]);
        return true;
    }

    void read_radio(const platform::NamedLine& line, LinkSession& s) {
        if (!read_whole(line, s, "reading")) return;
        r_.ok = true;
        r_.result = "ok";
    }

    bool read_serial_number(LinkSession& s) {
        uint8_t bcd[3];
        for (int i = 0; i < 3; ++i)
            if (s.read_byte(static_cast<uint16_t>(bytemap::SERIAL_NUMBER.offset + i), bcd[i]) != 0) return false;
        r_.serial = serial_number_text(bcd);
        return true;
    }

    void program_radio(const platform::NamedLine& line, LinkSession& s) {
        const RadioProcedures radio = procedures(s);
        if (job_.mode == 0) {
            phase("model check", 0);
            if (RadioOutcome o = check_model(radio, job_.program); o != RadioOutcome::done) {
                r_.result = line_failure(line, s, o);
                return;
            }
        }
        if (job_.backup) {
            if (!read_whole(line, s, "backup")) return;
            std::string error;
            if (!save_backup(r_, job_, error)) {
                r_.result = "backup not written: " + error;
                return;
            }
        } else if (!read_serial_number(s)) {
            r_.result = line_failure(line, s, RadioOutcome::write_error);
            return;
        }
        if (g_stop) {
            r_.result = radio_outcome_name(RadioOutcome::stopped);
            return;
        }
        // The model was checked just now: what follows is PROGRAM RADIO's
        // writing, the same in both modes but for where it starts.
        RadioOutcome o = send_checked_program(radio, *job_.image, job_.mode);
        if (o != RadioOutcome::done) {
            r_.result = line_failure(line, s, o);
            return;
        }
        r_.ok = true;
        r_.result = "ok";
    }

    size_t index_;
    PortRun& r_;
    const Job& job_;
    FleetView& view_;
    LinkSession* session_ = nullptr;
    int blocks_ = 0;
};

// Runs the job on every port at once and waits for all of them.
std::vector<std::unique_ptr<PortRun>> run_on_ports(const std::vector<std::string>& ports, const Job& job,
                                                   std::ostream& err) {
    std::vector<std::unique_ptr<PortRun>> runs;
    for (const std::string& p : ports) {
        runs.push_back(std::make_unique<PortRun>());
        runs.back()->port = p;
    }
    (void)err;
    FleetView view(stderr, platform::is_terminal(stderr), ports);
    StopOnSignals stop_on_signals;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) threads.emplace_back(RadioWork(i, *runs[i], job, view));
    for (std::thread& t : threads) t.join();
    view.close();
    return runs;
}

// ---- what the user is told ----------------------------------------------------

const char* touched_text(const PortRun& r) {
    switch (r.touched) {
    case Touched::fully: return "complete";
    case Touched::partly: return "partly written";
    case Touched::no: break;
    }
    return "not touched";
}

void print_summary(const std::vector<std::unique_ptr<PortRun>>& runs, bool json, std::ostream& out) {
    if (json) {
        out << "[";
        for (size_t i = 0; i < runs.size(); ++i) {
            const PortRun& r = *runs[i];
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
            out << (i ? ",\n " : "\n ") << "{\"port\": " << json_string(r.port) << ", \"serial\": " << json_string(r.serial)
                << ", \"result\": " << json_string(r.result) << ", \"ok\": " << (r.ok ? "true" : "false")
                << ", \"radio\": " << json_string(touched_text(r)) << ", \"retries\": " << r.retries
                << ", \"seconds\": " << seconds << ", \"backup\": " << json_string(r.backup) << "}";
        }
        out << "\n]\n";
        return;
    }
    size_t port_width = 4, result_width = 6;
    for (const auto& r : runs) {
        port_width = std::max(port_width, r->port.size());
        result_width = std::max(result_width, r->result.size());
    }
    const int pw = static_cast<int>(std::min<size_t>(port_width, 200));
    const int rw = static_cast<int>(std::min<size_t>(result_width, 200));
    char line[1024];
    std::snprintf(line, sizeof line, "%-*s  %-6s  %-*s %7s %7s  %s\n", pw, "PORT", "SERIAL", rw, "RESULT", "RETRIES",
                  "TIME", "BACKUP");
    out << line;
    for (const auto& rp : runs) {
        const PortRun& r = *rp;
        std::snprintf(line, sizeof line, "%-*s  %-6s  %-*s %7d %6.1fs  %s\n", pw, r.port.c_str(),
                      r.serial.empty() ? "-" : r.serial.c_str(), rw, r.result.c_str(), r.retries, r.seconds,
                      r.backup.empty() ? "-" : r.backup.c_str());
        out << line;
    }
}

// After a stop or a failure: which radios hold what, and how to put one back.
void print_radio_states(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out) {
    bool any_left = false;
    for (const auto& r : runs) any_left = any_left || !r->ok;
    if (!any_left) return;
    for (const auto& rp : runs) {
        const PortRun& r = *rp;
        out << r.port << ": " << touched_text(r);
        if (r.touched == Touched::partly && !r.backup.empty())
            out << "; put its program back with: qd6tool program " << r.backup << " --port " << r.port;
        out << "\n";
    }
}

int finish(const std::vector<std::unique_ptr<PortRun>>& runs, const Options& o, std::ostream& out) {
    print_summary(runs, o.json, out);
    if (!o.json) print_radio_states(runs, out);
    for (const auto& r : runs)
        if (!r->ok) return EXIT_PROBLEM;
    return EXIT_OK;
}

// ---- the program sent -----------------------------------------------------------

// The program of a .ROM file as PROGRAM RADIO sends it after LOAD: decoded
// into the working model and encoded again.
int load_program_to_send(const std::string& path, std::ostream& err) {
    LoadedProgram file;
    std::string error;
    if (!read_rom(path, file, error)) {
        err << "qd6tool: " << path << ": " << error << "\n";
        return EXIT_USAGE;
    }
    if (family_of_image(file.image) != family::LETTER) {
        err << "qd6tool: " << path << ": a program of the other family (run qd6tool, which chooses)\n";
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

Job program_job(const Options& o, const uint8_t (&image)[IMAGE_SIZE]) {
    Job job;
    job.kind = Job::Kind::program;
    job.image = &image;
    job.program = initial_data;
    job.mode = o.mode;
    job.backup = !o.no_backup;
    job.state_dir = state_directory();
    job.started = std::time(nullptr);
    return job;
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
    err << "qd6tool: " << r.port << ": *** WARNING KL640(EA) DATA ***: the radio holds data of the other family; "
           "nothing kept (--force keeps them, --family a reads them as family A)\n";
    return false;
}

}  // namespace

int run_ports(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<PortInfo> ports = list_serial_ports();
    std::vector<std::string> problems;
    if (const std::string file = ports_file_path(); !file.empty()) {
        for (PortInfo& p : network_ports_from(file, problems)) ports.push_back(std::move(p));
    }
    for (const std::string& p : problems) err << "qd6tool: " << p << "\n";
    out << (o.json ? format_ports_json(ports) : format_ports_text(ports));
    return problems.empty() ? EXIT_OK : EXIT_PROBLEM;
}

int run_read(const Options& o, std::ostream& out, std::ostream& err) {
    Job job;
    job.kind = Job::Kind::read;
    auto runs = run_on_ports(o.ports, job, err);
    PortRun& r = *runs.front();
    if (!r.ok) return finish(runs, o, out);
    if (!image_looks_programmed(r.image)) {
        err << "qd6tool: " << r.port << ": " << radio_outcome_name(RadioOutcome::read_data_error)
            << ": the radio holds erased bytes where a programmed radio has none; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (!accept_data_kind(r, o.force, err)) return EXIT_PROBLEM;
    ProgramHeader header = blank_header();
    set_header_text(header.name, o.name);
    set_header_text(header.address[0], o.address);
    set_header_text(header.comment[0], o.comment);
    std::string error;
    if (!write_program_text(o.output, header, r.image, error)) {
        err << "qd6tool: " << o.output << ": " << error << "\n";
        return EXIT_USAGE;
    }
    out << r.port << ": read, serial number " << r.serial << ", written to " << o.output << "\n";
    return EXIT_OK;
}

int run_program(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program_to_send(o.inputs[0], err); rc != EXIT_OK) return rc;
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    return finish(run_on_ports(o.ports, program_job(o, image), err), o, out);
}

int run_clone(const Options& o, std::ostream& out, std::ostream& err) {
    Job read_job;
    read_job.kind = Job::Kind::read;
    auto source = run_on_ports({o.from}, read_job, err);
    PortRun& s = *source.front();
    if (!s.ok) {
        err << "qd6tool: " << s.port << ": " << s.result << "; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (!image_looks_programmed(s.image)) {
        err << "qd6tool: " << s.port << ": " << radio_outcome_name(RadioOutcome::read_data_error) << "; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (is_family_d_data(s.image) != family::IS_D) {
        err << "qd6tool: " << s.port << ": the radio holds family " << (is_family_d_data(s.image) ? 'D' : 'A')
            << " data: run qd6tool clone --family " << (is_family_d_data(s.image) ? 'd' : 'a') << "\n";
        return EXIT_USAGE;
    }
    std::memcpy(radio_image, s.image, sizeof radio_image);
    decode_image();
    encode_image();
    if (int rc = check_program_to_send(o, err); rc != EXIT_OK) return rc;
    static uint8_t image[IMAGE_SIZE];
    std::memcpy(image, radio_image, sizeof image);
    out << s.port << ": read, serial number " << s.serial << "\n";
    return finish(run_on_ports(o.ports, program_job(o, image), err), o, out);
}

int run_verify(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program_to_send(o.inputs[0], err); rc != EXIT_OK) return rc;
    std::vector<FlatValue> sides[2];
    // What PROGRAM RADIO sends: the radio holds no header, and its factory
    // data (serial number, lot, alignment) are its own, left as they are by
    // mode 0, so every radio of a fleet would differ from the file there.
    auto settings = [] {
        std::vector<FlatValue> values;
        for (FlatValue& v : flatten(describe_program()))
            if (v.key.rfind("header.", 0) != 0 && v.key.rfind("factory.", 0) != 0) values.push_back(std::move(v));
        return values;
    };
    sides[0] = settings();
    const InitialData file_kind = initial_data;
    Job job;
    job.kind = Job::Kind::read;
    auto runs = run_on_ports(o.ports, job, err);
    std::vector<std::vector<Change>> changes(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        PortRun& r = *runs[i];
        if (!r.ok) continue;
        // A radio the program would not be sent to is not "the same", whatever its settings.
        if (!same_kind_as_program(r.image, file_kind)) {
            r.ok = false;
            r.result = radio_outcome_name(RadioOutcome::model_unmatch);
            continue;
        }
        std::memcpy(radio_image, r.image, sizeof radio_image);
        decode_image();
        sides[1] = settings();
        changes[i] = compare_values(sides);
        r.ok = changes[i].empty();
        r.result = r.ok ? "same as the file" : std::to_string(changes[i].size()) + " settings differ";
    }
    if (o.json) {
        out << "[";
        for (size_t i = 0; i < runs.size(); ++i) {
            const PortRun& r = *runs[i];
            out << (i ? ",\n " : "\n ") << "{\"port\": " << json_string(r.port) << ", \"serial\": " << json_string(r.serial)
                << ", \"result\": " << json_string(r.result) << ", \"same\": " << (r.ok ? "true" : "false")
                << ", \"differences\": [";
            for (size_t k = 0; k < changes[i].size(); ++k)
                out << (k ? "," : "") << "{\"label\": " << json_string(changes[i][k].label)
                    << ", \"file\": " << json_string(changes[i][k].from) << ", \"radio\": " << json_string(changes[i][k].to)
                    << "}";
            out << "]}";
        }
        out << "\n]\n";
    } else {
        for (size_t i = 0; i < runs.size(); ++i)
            for (const Change& c : changes[i]) out << runs[i]->port << ": " << c.label << ": " << c.from << " -> " << c.to << "\n";
        print_summary(runs, false, out);
    }
    for (const auto& r : runs)
        if (!r->ok) return EXIT_PROBLEM;
    return EXIT_OK;
}

}  // namespace tool
