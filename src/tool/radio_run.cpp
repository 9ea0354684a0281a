#include "tool/radio_run.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "link/radio_link.hpp"
#include "link/radio_steps.hpp"
#include "platform/clock.hpp"
#include "platform/named_line.hpp"
#include "platform/process.hpp"
#include "platform/serial.hpp"
#include "platform/whole_files.hpp"
#include "storage/program_file.hpp"
#include "tool/backup.hpp"
#include "tool/fleet_view.hpp"
#include "tool/settings.hpp"

namespace tool {
namespace {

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

// The requests that end a run stop it cleanly while it lasts: Ctrl-C, kill,
// a closed terminal, Ctrl-\ (on Windows Ctrl-C, Ctrl-Break and the console
// closing).
class StopOnSignals : FreshStop {
    platform::StopRequestGuard guard_{on_stop_request};
};

void set_header_text(HeaderText& text, const std::string& value) {
    std::memset(text, ' ', HEADER_TEXT_LENGTH);
    std::memcpy(text, value.data(), std::min<size_t>(value.size(), HEADER_TEXT_LENGTH));
    text[HEADER_TEXT_LENGTH] = '\0';
}

ProgramHeader backup_header(const PortRun& r) {
    ProgramHeader h {};
    for (HeaderText* t : {&h.name, &h.address[0], &h.address[1], &h.telephone, &h.comment[0], &h.comment[1],
                          &h.comment[2], &h.comment[3]})
        set_header_text(*t, "");
    set_header_text(h.name, "BACKUP " + r.serial);
    set_header_text(h.address[0], printable(r.port));
    return h;
}

// One backup written at a time: their names are chosen against each other.
std::mutex g_disk;

// The radio's program as it was, before anything is written to it: a file
// of its own (never over another backup), readable by the user alone.
bool save_backup(PortRun& r, const Job& job, std::string& error) {
    const std::string dir = backups_directory(job.state_dir);
    const std::string first = backup_path(job.state_dir, job.watch ? std::time(nullptr) : job.started, r.port, r.serial);
    const std::string base = first.substr(dir.size() + 1, first.size() - dir.size() - 1 - 4);
    const std::string text = format_program_file(backup_header(r), r.image);
    std::lock_guard lock(g_disk);
    for (int n = 1;; ++n) {
        const std::string name = base + (n == 1 ? std::string() : std::string("-").append(std::to_string(n))) + ".ROM";
        bool exists = false;
        if (write_new_private_file(dir, name, text, error, exists)) {
            r.backup = dir + "/" + name;
            return true;
        }
        if (!exists) return false;
    }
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

std::string hex_byte(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

class RadioWork {
public:
    RadioWork(size_t index, PortRun& run, const Job& job, FleetView& view)
        : index_(index), r_(run), job_(job), view_(view) {}

    void operator()() {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        r_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r_.finished_at = std::time(nullptr);
        view_.finish(index_, printable(r_.result));
    }

private:
    void phase(const char* name, int blocks) {
        blocks_ = 0;
        view_.set_phase(index_, name, blocks);
    }

public:
    // The block a session reports done.
    void block_done() { view_.set_blocks(index_, ++blocks_, retries()); }

    // The job on a line open already (an assembly line keeps its line open
    // from one radio to the next).
    void work_on(const platform::NamedLine& line, LinkSession& session) {
        const auto t0 = std::chrono::steady_clock::now();
        session_ = &session;
        const int retries_before = session.retries();
        const bool wrote_before = session.wrote();
        program_radio(line, session);
        r_.retries = session.retries() - retries_before;
        if (session.wrote() && !wrote_before) r_.touched = r_.ok ? Touched::fully : Touched::partly;
        session_ = nullptr;
        r_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r_.finished_at = std::time(nullptr);
    }

private:
    void work() {
        phase("opening", 0);
        platform::NamedLine line;
        if (!line.open(r_.port)) {
            r_.result = without_port(line.error(), r_.port);
            return;
        }
        LinkSession session(line, platform::clock(), program_family(), [this](int) { block_done(); });
        session_ = &session;
        session.set_stop_flag(&g_stop);
        switch (job_.kind) {
        case Job::Kind::read: read_radio(line, session); break;
        case Job::Kind::program: program_radio(line, session); break;
        case Job::Kind::restore: restore_radio(line, session); break;
        }
        r_.retries = session.retries();
        if (session.wrote()) r_.touched = r_.ok ? Touched::fully : Touched::partly;
        session_ = nullptr;
    }

    int retries() const { return session_ ? session_->retries() : 0; }

    bool fail(const platform::NamedLine& line, const LinkSession& s, RadioOutcome o) {
        r_.result = line_failure(line, s, o);
        return false;
    }

    bool read_whole(const platform::NamedLine& line, LinkSession& s, const char* name, bool erased_ok) {
        phase(name, IMAGE_BLOCKS);
        RadioOutcome o = block_transfer_outcome(s.read_image(r_.image, erased_ok), RadioOutcome::read_error);
        if (o != RadioOutcome::done) return fail(line, s, o);
        r_.read_whole = true;
        r_.serial = serial_number_text(&r_.image[bytemap::SERIAL_NUMBER.offset]);
        return true;
    }

    void read_radio(const platform::NamedLine& line, LinkSession& s) {
        if (!read_whole(line, s, "reading", false)) return;
        r_.ok = true;
        r_.result = "ok";
    }

    bool read_serial_number(const platform::NamedLine& line, LinkSession& s) {
        uint8_t bcd[3];
        for (int i = 0; i < 3; ++i)
            if (s.read_byte(static_cast<uint16_t>(bytemap::SERIAL_NUMBER.offset + i), bcd[i]) != 0)
                return fail(line, s, RadioOutcome::write_error);
        r_.serial = serial_number_text(bcd);
        return true;
    }

    // The model check, then the radio's program kept as it was.
    bool check_and_back_up(const platform::NamedLine& line, LinkSession& s) {
        const RadioProcedures radio = procedures(s);
        if (job_.mode == 0) {
            phase("model check", 0);
            if (RadioOutcome o = check_model(radio, job_.program); o != RadioOutcome::done) return fail(line, s, o);
        }
        // A radio the roster leaves out is not read any further.
        if (job_.roster && (!read_serial_number(line, s) || !choose_program())) return false;
        if (!job_.backup) return job_.roster || read_serial_number(line, s);
        // A radio about to get its factory data may be erased: its image is
        // kept all the same, read whole and twice like any other.
        if (!read_whole(line, s, "backup", job_.mode != 0)) return false;
        std::string error;
        if (!save_backup(r_, job_, error)) {
            r_.result = "backup not written: " + error;
            return false;
        }
        return true;
    }

    // The program this radio gets: the roster's row for its serial number,
    // else the template (with --roster-default, or without a roster).
    bool choose_program() {
        r_.sent = *job_.image;
        if (!job_.roster) return true;
        auto it = job_.roster->by_serial.find(r_.serial);
        if (it != job_.roster->by_serial.end()) {
            r_.sent = it->second.image.get();
            r_.roster_line = it->second.line;
            return true;
        }
        if (job_.roster->take_template) return true;
        r_.result = "not in the roster";
        r_.sent = nullptr;
        return false;
    }

    // A family D radio whose data mark differs from the file's passes the
    // model check but holds the other family's program. (Family A leaves the
    // byte to the factory area, which mode 0 never writes: it tells nothing.)
    void check_data_mark(LinkSession& s) {
        if (!program_family().checks_data_kind) return;
        const int at = bytemap::DATA_KIND.offset;
        uint8_t radio = r_.image[at];
        if (!r_.read_whole && s.read_byte(static_cast<uint16_t>(at), radio) != 0) return;
        const uint8_t d_mark = bytemap::FAMILY_D_DATA_MARK;
        if ((radio == d_mark) == (r_.sent[at] == d_mark)) return;
        r_.warnings.push_back("the radio's data mark (0x3E) is " + hex_byte(radio) + ", the file's " +
                              hex_byte(r_.sent[at]) + ": the radio held " +
                              (radio == d_mark ? "family D" : "family A") + " data");
    }

    void program_radio(const platform::NamedLine& line, LinkSession& s) {
        if (!check_and_back_up(line, s)) return;
        if (g_stop) {
            r_.result = radio_outcome_name(RadioOutcome::stopped);
            return;
        }
        if (!job_.roster) choose_program();
        check_data_mark(s);
        const auto& sent = *reinterpret_cast<const uint8_t(*)[IMAGE_SIZE]>(r_.sent);
        const WritePlan plan = job_.backup && !job_.all_blocks ? differing_plan(sent, r_.image, job_.mode)
                                                               : full_plan(job_.mode);
        r_.blocks_written = 0;
        if (plan.empty()) {
            r_.ok = true;
            r_.result = "already programmed";
            return;
        }
        if (RadioOutcome o = write_plan(s, sent, plan); o != RadioOutcome::done) {
            fail(line, s, o);
            return;
        }
        r_.ok = true;
        r_.result = "ok";
    }

    // PROGRAM RADIO's writing, limited to the plan: family D's single bytes
    // first, then the blocks, each read back.
    RadioOutcome write_plan(LinkSession& s, const uint8_t (&sent)[IMAGE_SIZE], const WritePlan& plan) {
        const int single_at = bytemap::FAMILY_D_SINGLE_BYTES.offset;
        for (int i = 0; i < SINGLE_BYTES; ++i) {
            if (!plan.single_bytes[i]) continue;
            if (s.write_byte(static_cast<uint16_t>(single_at + i), sent[single_at + i]) != 0)
                return RadioOutcome::write_error;
            ++r_.bytes_written;
        }
        phase("writing", plan.block_count());
        const int result = s.write_blocks(sent, plan.blocks);
        r_.blocks_written = blocks_;
        r_.wrote_factory_block = plan.blocks[0] && s.wrote();
        return block_transfer_outcome(result, RadioOutcome::write_error);
    }

    // A backup back into its radio, every byte of it, factory data included.
    void restore_radio(const platform::NamedLine& line, LinkSession& s) {
        phase("checking", 0);
        if (!read_serial_number(line, s)) return;
        const std::string own = serial_number_text(&(*job_.image)[bytemap::SERIAL_NUMBER.offset]);
        if (r_.serial != own && !job_.force) {
            r_.result = "serial number " + r_.serial + ", the backup's " + own + ": nothing written";
            return;
        }
        r_.sent = *job_.image;
        if (RadioOutcome o = write_plan(s, *job_.image, full_plan(1)); o != RadioOutcome::done) {
            fail(line, s, o);
            return;
        }
        r_.ok = true;
        r_.result = "ok";
    }

    RadioProcedures procedures(LinkSession& s) {
        return {
            .family = &s.family(),
            .read_byte = [&s](uint16_t a, uint8_t& v) { return s.read_byte(a, v); },
            .write_byte = [&s](uint16_t a, uint8_t v) { return s.write_byte(a, v); },
            .write_image = [&s, this](int mode) { return s.write_image(*job_.image, mode); },
        };
    }

    size_t index_;
    PortRun& r_;
    const Job& job_;
    FleetView& view_;
    LinkSession* session_ = nullptr;
    int blocks_ = 0;
};

// ---- an assembly line: radio after radio on each port ---------------------------

// Sleeps `ms` unless a stop is asked first.
void pause_unless_stopped(int ms) {
    for (int waited = 0; waited < ms && !g_stop; waited += 50) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The radios of a watch run, as each port finishes one.
class Assembly {
public:
    Assembly(const Job& job, bool again, FleetView& view, const std::function<void(const PortRun&)>& on_radio)
        : job_(job), again_(again), view_(view), on_radio_(on_radio) {}

    // One port, until Ctrl-C: waits for a radio to answer, programs it,
    // waits until it is gone (or another one answers), and so on.
    void serve(size_t index, const std::string& port) {
        platform::NamedLine line;
        std::string answered;  // serial number of a radio found and not yet programmed
        while (!g_stop) {
            if (!line.is_open() && !line.open(port)) {
                view_.set_phase(index, "waiting for the port: " + printable(without_port(line.error(), port)), 0);
                pause_unless_stopped(POLL_MS);
                continue;
            }
            RadioWork* current = nullptr;
            LinkSession session(line, platform::clock(), program_family(), [&current](int) {
                if (current) current->block_done();
            });
            session.set_stop_flag(&g_stop);
            while (!g_stop && !session.line_gone()) {
                std::string serial = answered;
                answered.clear();
                if (serial.empty()) {
                    view_.set_phase(index, "waiting for a radio", 0);
                    serial = answering_serial(session);
                    if (serial.empty()) {
                        pause_unless_stopped(POLL_MS);
                        continue;
                    }
                }
                if (!seen_before(serial)) program_one(index, port, line, session, current);
                else view_.set_phase(index, serial + " done before, unplug it", 0);
                answered = wait_until_gone(session, serial);
            }
            line.close();
        }
        view_.finish(index, "stopped");
    }

    std::vector<std::unique_ptr<PortRun>> take_runs() {
        std::lock_guard lock(mutex_);
        return std::move(runs_);
    }

private:
    static constexpr int POLL_MS = 1000;

    // The serial number of the radio on the line; "" when none answers.
    static std::string answering_serial(LinkSession& s) {
        uint8_t bcd[3];
        for (int i = 0; i < 3; ++i)
            if (s.read_byte(static_cast<uint16_t>(bytemap::SERIAL_NUMBER.offset + i), bcd[i]) != 0) return "";
        return serial_number_text(bcd);
    }

    // Looks every second until the radio no longer answers; the serial
    // number of another radio that answers instead, else "".
    static std::string wait_until_gone(LinkSession& s, const std::string& serial) {
        while (!g_stop && !s.line_gone()) {
            pause_unless_stopped(POLL_MS);
            const std::string now = answering_serial(s);
            if (now != serial) return now;
        }
        return "";
    }

    bool seen_before(const std::string& serial) {
        std::lock_guard lock(mutex_);
        return !again_ && done_.count(serial) != 0;
    }

    void program_one(size_t index, const std::string& port, const platform::NamedLine& line, LinkSession& session,
                     RadioWork*& current) {
        auto run = std::make_unique<PortRun>();
        run->port = port;
        RadioWork work(index, *run, job_, view_);
        current = &work;
        work.work_on(line, session);
        current = nullptr;
        const std::string shown = (run->serial.empty() ? std::string("radio") : run->serial) + " " + printable(run->result);
        view_.set_phase(index, run->ok ? shown + ", unplug it" : shown, 0);
        if (on_radio_) on_radio_(*run);
        std::lock_guard lock(mutex_);
        if (run->ok) done_.insert(run->serial);
        runs_.push_back(std::move(run));
    }

    const Job& job_;
    bool again_;
    FleetView& view_;
    const std::function<void(const PortRun&)>& on_radio_;
    std::mutex mutex_;
    std::set<std::string> done_;
    std::vector<std::unique_ptr<PortRun>> runs_;
};

// What names a port: a network line by its name, a device by the file it is
// (a link and its target alike).
std::string port_identity(const std::string& port) {
    if (port.find("://") != std::string::npos) return "net " + port;
    if (std::string id = platform::file_identity(port); !id.empty()) return "dev " + id;
    return "name " + port;
}

}  // namespace

std::string serial_number_text(const uint8_t* bcd) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", bcd[0], bcd[1], bcd[2]);
    return text;
}

std::string ports_named_twice(const std::vector<std::string>& ports) {
    std::map<std::string, std::string> seen;
    for (const std::string& p : ports) {
        auto [it, added] = seen.emplace(port_identity(p), p);
        if (added) continue;
        if (it->second == p) return printable(p) + ": the same port named twice; nothing sent";
        return printable(it->second) + " and " + printable(p) + ": the same port named twice; nothing sent";
    }
    return "";
}

std::string backups_directory(const std::string& state_dir) { return state_dir + "/backups"; }

std::string prepare_backups(const Job& job, std::string& warning) {
    if (job.state_dir.empty())
        return std::string("no state directory for backups (set ") + platform::user_state_variables() + ")";
    const std::string dir = backups_directory(job.state_dir);
    if (std::string made = make_directories(dir); !made.empty()) return made;
    warning = readable_by_others(dir);
    return "";
}

std::vector<std::unique_ptr<PortRun>> watch_ports(const std::vector<std::string>& ports, const Job& job, bool again,
                                                  const std::function<void(const PortRun&)>& on_radio) {
    std::vector<std::string> shown;
    for (const std::string& p : ports) shown.push_back(printable(p));
    FleetView view(stderr, platform::takes_terminal_sequences(stderr), shown);
    StopOnSignals stop_on_signals;
    Assembly assembly(job, again, view, on_radio);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i) threads.emplace_back([&assembly, i, &ports] { assembly.serve(i, ports[i]); });
    for (std::thread& t : threads) t.join();
    view.close();
    return assembly.take_runs();
}

std::vector<std::unique_ptr<PortRun>> run_on_ports(const std::vector<std::string>& ports, const Job& job) {
    std::vector<std::unique_ptr<PortRun>> runs;
    std::vector<std::string> shown;
    for (const std::string& p : ports) {
        runs.push_back(std::make_unique<PortRun>());
        runs.back()->port = p;
        shown.push_back(printable(p));
    }
    FleetView view(stderr, platform::takes_terminal_sequences(stderr), shown);
    StopOnSignals stop_on_signals;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) threads.emplace_back(RadioWork(i, *runs[i], job, view));
    for (std::thread& t : threads) t.join();
    view.close();
    return runs;
}

}  // namespace tool
