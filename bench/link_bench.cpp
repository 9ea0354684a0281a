// The radio link at the wire's limit: READ RADIO and PROGRAM RADIO against the
// simulated radio, paced like a 9600-baud line and instant, with the floor the
// protocol sets for each. The operations run in this process, over the real
// serial port code, against a qd6sim process on a pseudo-terminal.
//
//   qd6bench_link_a|d QD6SIM [--read] [--program] [--runs N] [--instant-only]
//                            [--busy-poll US] [--ser2net]
//
// qd6sim --baud 9600 paces both directions, as a cable does, so the floor of
// a paced run counts the programmer's frames as well as the radio's answers.
// --ser2net adds paced READ RADIO runs through a real ser2net on 127.0.0.1
// in front of the simulator (raw tcp:// and rfc2217://, and both inside
// ser2net's own TLS with a client certificate, keys made by openssl for the
// run), against the same floor, and the time a TLS line takes to open.
//
// The instant runs start qd6sim with --busy-poll (7000 us unless given; 0
// turns it off): the simulator stays awake through the programmer's 2 ms and
// 5 ms pauses and answers as a radio does, from the moment a frame is in.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/main_menu.hpp"
#include "bench_util.hpp"
#include "family/this_family.hpp"
#include "full_program.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/keys.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"
#include "qd6sim/sim_radio.hpp"
#include "screens/radio_ops.hpp"
#include "platform/named_line.hpp"
#include "support/ser2net_runner.hpp"
#include "support/tls_keys.hpp"
#include "wire_floor.hpp"

namespace {

const char* const FAMILY = family::IS_D ? "qd6d" : "qd6a";

using bench::PROGRAM_TRAFFIC;
using bench::READ_TRAFFIC;
using bench::Traffic;

// The simulator's busy-poll window for the instant runs, in microseconds.
int g_busy_poll_us = 7000;

// qd6sim paced like a 9600-baud line, or instant with its busy-poll window.
bench::Sim start_sim(const char* path, bool paced) {
    if (paced) return bench::start_sim(path, {"--baud", "9600"});
    return bench::start_sim(path, {"--busy-poll", std::to_string(g_busy_poll_us)});
}

using bench::stop_sim;

struct Measured {
    int rc = 0;
    double wall = 0;
    double cpu = 0;
    // With a timed line: the time the programmer held the turn (from the last
    // byte received to the next frame sent, pauses included) and the time it
    // waited for the other end (from a frame sent to each byte received).
    double programmer = 0;
    double line = 0;
    double answer_median = 0;  // a frame sent to the last byte of its answer, median
};

// The serial port with the time of every write and every read that brought
// bytes, splitting the run between the programmer and the other end.
class TimedLine : public platform::SerialLine {
public:
    explicit TimedLine(platform::SerialLine& port) : port_(port) {}
    void start() {
        last_ = bench::now_s();
        programmer_ = line_ = 0;
        answers_.clear();
        answered_ = false;
    }
    bool write_all(const uint8_t* data, size_t n) override {
        double t = bench::now_s();
        programmer_ += t - last_;
        if (answered_) answers_.push_back(last_ - sent_);
        answered_ = false;
        last_ = sent_ = t;
        return port_.write_all(data, n);
    }
    long read_some(uint8_t* buf, size_t n) override {
        long r = port_.read_some(buf, n);
        if (r > 0) {
            double t = bench::now_s();
            line_ += t - last_;
            last_ = t;
            answered_ = true;
        }
        return r;
    }
    platform::SerialWait wait_readable(uint32_t timeout_ms) override { return port_.wait_readable(timeout_ms); }
    void drain() override { port_.drain(); }
    double programmer() const { return programmer_; }
    double line() const { return line_; }
    double answer_median() {
        if (answered_) answers_.push_back(last_ - sent_);
        answered_ = false;
        if (answers_.empty()) return 0;
        std::sort(answers_.begin(), answers_.end());
        return answers_[answers_.size() / 2];
    }

private:
    platform::SerialLine& port_;
    double last_ = 0;
    double sent_ = 0;
    double programmer_ = 0;
    double line_ = 0;
    std::vector<double> answers_;
    bool answered_ = false;
};

// The operations as the main menu runs them, answered "Y" at the question.
// The read leaves the radio's program in the model; the write sends a full
// program (built before the clock starts).
void prepare_read() { start_new_program(); }
int full_read() { return read_radio(); }
void prepare_program() { build_full_program(); }
int full_program() { return program_radio(0); }

struct Operation {
    const char* name;
    void (*prepare)();
    int (*run)();
};

// The line between the programmer and the simulator.
enum class Via { local, raw, rfc2217, tls, rfc2217_tls };

// The depot's keys for the TLS runs, made once, with the workstation's ports
// file (XDG_CONFIG_HOME) naming its files for 127.0.0.1; null when openssl
// fails.
const tls_keys::DepotKeys* depot_keys() {
    static tls_keys::DepotKeys* keys = [] {
        auto* k = new tls_keys::DepotKeys;
        std::string error;
        if (!k->make(error)) {
            std::fprintf(stderr, "qd6bench_link: %s\n", error.c_str());
            return static_cast<tls_keys::DepotKeys*>(nullptr);
        }
        const std::string config = k->dir + "/config";
        mkdir(config.c_str(), 0700);
        mkdir((config + "/qd6").c_str(), 0700);
        if (std::FILE* f = std::fopen((config + "/qd6/ports").c_str(), "w")) {
            std::fprintf(f, "host 127.0.0.1 ca=%s cert=%s key=%s\n", k->ca.c_str(), k->client.cert.c_str(),
                         k->client.key.c_str());
            std::fclose(f);
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return k;
    }();
    return keys;
}

// ser2net in front of the simulator's device; "" with the reason printed
// when it does not start.
std::string serve_through_ser2net(ser2net_runner::Ser2net& server, const std::string& device, Via via) {
    std::string error;
    const bool rfc2217 = via == Via::rfc2217 || via == Via::rfc2217_tls;
    ser2net_runner::TlsServe tls;
    if (via == Via::tls || via == Via::rfc2217_tls) {
        const tls_keys::DepotKeys* k = depot_keys();
        if (!k) return "";
        tls = {k->server.cert, k->server.key, k->authdir};
    }
    if (server.start_tls(device, rfc2217, tls, error)) return server.url();
    std::fprintf(stderr, "qd6bench_link: %s\n", error.c_str());
    return "";
}

Measured run_once(const char* sim_path, bool paced, const Operation& op, bool timed = false, Via via = Via::local) {
    bench::Sim sim = start_sim(sim_path, paced);
    Measured m;
    ser2net_runner::Ser2net server;
    platform::SerialPort port;
    TimedLine timed_line(port);
    if (timed && !sim.device.empty() && !port.open(sim.device)) sim.device.clear();
    if (sim.device.empty()) {
        std::fprintf(stderr, "qd6bench_link: %s did not start\n", sim_path);
        stop_sim(sim);
        m.rc = -99;
        return m;
    }
    const std::string line = via == Via::local ? sim.device : serve_through_ser2net(server, sim.device, via);
    if (line.empty()) {
        stop_sim(sim);
        m.rc = -97;
        return m;
    }
    setenv("QD6_COM1", line.c_str(), 1);
    com_port = 0;
    serial_close();
    op.prepare();
    platform::use_headless({key_for_char('Y')});

    if (timed) link_use_line(&timed_line);
    double c0 = bench::cpu_s();
    double t0 = bench::now_s();
    timed_line.start();
    try {
        m.rc = op.run();
    } catch (const platform::KeyScriptEnded&) {
        m.rc = -98;  // a message waited for a key: the operation failed
    }
    m.wall = bench::now_s() - t0;
    m.cpu = bench::cpu_s() - c0;
    m.programmer = timed_line.programmer();
    m.line = timed_line.line();
    m.answer_median = timed_line.answer_median();
    link_use_line(nullptr);
    serial_close();
    port.close();
    server.stop();
    stop_sim(sim);
    if (m.rc != 0) std::fprintf(stderr, "qd6bench_link: the operation failed with %d (%s)\n", m.rc,
                                link_failure_reason());
    return m;
}

// The median run by wall time, and the fastest in `fastest`.
Measured median_of(const char* sim_path, bool paced, const Operation& op, int runs, Measured& fastest) {
    std::vector<Measured> all;
    for (int i = 0; i < runs; ++i) all.push_back(run_once(sim_path, paced, op, true));
    std::sort(all.begin(), all.end(), [](const Measured& a, const Measured& b) { return a.wall < b.wall; });
    fastest = all.front();
    for (const Measured& m : all)
        if (m.rc != 0) return m;
    return all[all.size() / 2];
}

// One paced run against the two-direction floor.
Measured bench_paced(const char* sim_path, const Operation& op, const Traffic& t, Via via) {
    static const char* const VIA[] = {"", " through ser2net, tcp://", " through ser2net, rfc2217://",
                                      " through ser2net, tls://", " through ser2net, rfc2217+tls://"};
    const double goal = via == Via::local ? 1.02 : 1.03;
    Measured paced = run_once(sim_path, true, op, false, via);
    std::string what = std::string(op.name) + " (" + FAMILY + ")" + VIA[static_cast<int>(via)] + ", qd6sim --baud 9600";
    if (paced.rc != 0)
        bench::print_row(1, what, "failed", "", "", bench::fmt("<= %.2f", goal), false);
    else
        bench::print_floor_row(1, what, paced.wall, t, goal);
    return paced;
}

void bench_operation(const char* sim_path, const Operation& op, const Traffic& t, int runs, bool with_cpu,
                     bool with_paced, bool with_ser2net) {
    const char* name = op.name;
    const double pauses = t.pauses_ms / 1000.0;

    if (with_paced) {
        Measured paced = bench_paced(sim_path, op, t, Via::local);
        if (with_ser2net) {
            bench_paced(sim_path, op, t, Via::raw);
            bench_paced(sim_path, op, t, Via::rfc2217);
            bench_paced(sim_path, op, t, Via::tls);
            bench_paced(sim_path, op, t, Via::rfc2217_tls);
        }
        if (paced.rc == 0 && with_cpu) {
            double share = 100.0 * paced.cpu / paced.wall;
            bench::print_row(3, std::string("CPU / wall, paced ") + name + " (" + FAMILY + ")",
                             bench::fmt("%.3f s CPU", paced.cpu), bench::fmt("%.3f s wall", paced.wall),
                             bench::fmt("%.2f %%", share), "< 2 %", share < 2.0);
        }
    }

    Measured fastest;
    Measured instant = median_of(sim_path, false, op, runs, fastest);
    std::string what = std::string(name) + " (" + FAMILY + "), instant qd6sim" +
           (g_busy_poll_us ? " --busy-poll " + std::to_string(g_busy_poll_us) : std::string()) + ", median of " +
           std::to_string(runs);
    if (instant.rc != 0) {
        bench::print_row(2, what, "failed", "", "", "< 300 us/block", false);
    } else {
        double per_block_us = (instant.wall - pauses) / t.blocks * 1e6;
        double own_us = (instant.programmer - pauses) / t.blocks * 1e6;
        double line_us = instant.line / t.blocks * 1e6;
        double fastest_us = (fastest.wall - pauses) / t.blocks * 1e6;
        bench::print_row(2, what, bench::fmt("%.3f s", instant.wall),
                         bench::fmt("pauses %.3f s", pauses) + " (" + std::to_string(t.blocks) + " blocks, " +
                             std::to_string(t.transactions) + " transactions); fastest run " +
                             bench::fmt("%.0f us/block", fastest_us) +
                             bench::fmt("; an answer takes %.0f us (median)", instant.answer_median * 1e6),
                         bench::fmt("%.0f us/block", per_block_us) + bench::fmt(" (programmer %.0f us", own_us) +
                             bench::fmt(", simulator and pty %.0f us)", line_us),
                         "< 300 us/block", per_block_us < 300);
    }
}

void pause_ms(long ms) {
    struct timespec t {0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// Opening a line through ser2net `runs` times: the median time from the
// connection's start to a line ready for the first frame.
double median_open_ms(const std::string& device, Via via, int runs) {
    ser2net_runner::Ser2net server;
    const std::string url = serve_through_ser2net(server, device, via);
    if (url.empty()) return -1;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        platform::NamedLine line;
        // ser2net gives the device back a moment after a close: a refused
        // open ("Port already in use") is tried again, not counted.
        bool opened = false;
        for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
            const double t0 = bench::now_s();
            opened = line.open(url);
            if (opened) times.push_back((bench::now_s() - t0) * 1000);
            else pause_ms(20);
        }
        if (!opened) {
            std::fprintf(stderr, "qd6bench_link: %s\n", line.error().c_str());
            return -1;
        }
        line.close();
        pause_ms(20);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// How long a TLS line takes to open (the TLS handshake, and the server's
// word on the client's certificate), against a plain one.
void bench_handshake(const char* sim_path, int runs) {
    bench::Sim sim = start_sim(sim_path, false);
    if (sim.device.empty()) return;
    const double plain = median_open_ms(sim.device, Via::raw, runs);
    const double tls = median_open_ms(sim.device, Via::tls, runs);
    const double rfc2217_tls = median_open_ms(sim.device, Via::rfc2217_tls, runs);
    stop_sim(sim);
    const std::string of = ", median of " + std::to_string(runs);
    bench::print_row(8, "opening tls:// through ser2net (TLS 1.3 handshake, client certificate)" + of,
                     bench::fmt("%.2f ms", tls), bench::fmt("tcp:// %.2f ms", plain), bench::fmt("%.2f ms", tls),
                     "for reference", tls >= 0);
    bench::print_row(8, "opening rfc2217+tls:// through ser2net (handshake and the settings)" + of,
                     bench::fmt("%.2f ms", rfc2217_tls), bench::fmt("tcp:// %.2f ms", plain),
                     bench::fmt("%.2f ms", rfc2217_tls), "for reference", rfc2217_tls >= 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s QD6SIM [--read] [--program] [--runs N] [--instant-only] [--busy-poll US] "
                     "[--ser2net]\n",
                     argv[0]);
        return 2;
    }
    const char* sim_path = argv[1];
    bool do_read = false, do_program = false, with_paced = true, with_ser2net = false;
    int runs = 5;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--read") do_read = true;
        else if (a == "--program") do_program = true;
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--instant-only") with_paced = false;
        else if (a == "--ser2net") with_ser2net = true;
        else if (a == "--busy-poll" && i + 1 < argc) g_busy_poll_us = std::clamp(std::atoi(argv[++i]), 0, 1000000);
    }
    if (!do_read && !do_program) do_read = do_program = true;
    if (do_read) bench_operation(sim_path, {"READ RADIO", prepare_read, full_read}, READ_TRAFFIC, runs, true, with_paced,
                                 with_ser2net);
    if (with_ser2net) bench_handshake(sim_path, runs);
    if (do_program)
        bench_operation(sim_path, {"PROGRAM RADIO mode 0", prepare_program, full_program}, PROGRAM_TRAFFIC, runs,
                        false, with_paced, false);
    return 0;
}
