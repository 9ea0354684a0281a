// Fault soak: hundreds of READ RADIO and PROGRAM RADIO operations in a row,
// seeded, against the simulated radio with random faults on the line. Each
// operation is checked on its own (ops_check.hpp); the summary of what
// happened is printed. Two parts:
// - the simulator's engine behind a stand-in line that spoils single frames
//   (NAK, silence, lost or late or slow answers, corrupted read-backs,
//   corrupted data on the way to the radio, garbage bytes, cut-off lines, a
//   hang-up), with the test's clock: time-outs and pauses cost nothing, and
//   the time each operation took is exact;
// - the simulator itself on a real pseudo-terminal with its own fault
//   options, including hanging up mid-transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/serial.hpp"
#include "reliability/ops_check.hpp"

#ifdef QD6_HAVE_SIM
#include "link/link_fixture.hpp"
#include "qd6sim/sim_radio.hpp"
#endif

namespace reliability {

namespace {

#ifdef QD6_HAVE_SIM

constexpr uint32_t SOAK_SEED = 20261222;

// QD6_SOAK_SEED and QD6_SOAK_OPS run the soak with another seed, or longer.
uint32_t soak_seed() {
    const char* s = std::getenv("QD6_SOAK_SEED");
    return s && *s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : SOAK_SEED;
}
int soak_operations(int fallback) {
    const char* s = std::getenv("QD6_SOAK_OPS");
    return s && *s ? std::max(1, std::atoi(s)) : fallback;
}
constexpr const char* COMMANDS[] = {"110", "120", "130", "140"};

// Milliseconds in which a reply time-out surely ends: 12 whole ticks from
// anywhere inside the tick the wait began in.
const uint64_t LONGEST_WAIT_MS = link_testing::ms_at_tick(REPLY_TIMEOUT_TICKS + 1);

enum class Fault {
    none,
    nak,              // the radio refuses the frame
    unheard,          // the frame never reaches the radio
    lost_answer,      // the radio acts on it, its answer is lost
    slow,             // the answer comes late but inside the time-out
    late,             // the answer comes after the time-out, before the retry
    corrupt_answer,   // one digit of a reply line wrong, or ACK garbled
    corrupt_request,  // one data digit of a block write wrong on the way in
    garbage_before,   // noise before the answer
    garbage_after,    // noise after the answer
    cut_off,          // the answer stops short of its end
};
constexpr const char* FAULT_NAMES[] = {"",     "NAK",  "unheard", "answer lost", "slow", "late",
                                       "corrupted answer", "corrupted request", "garbage before",
                                       "garbage after", "cut off"};
constexpr Fault ALL_FAULTS[] = {Fault::nak,          Fault::unheard,        Fault::lost_answer,
                                Fault::slow,         Fault::late,           Fault::corrupt_answer,
                                Fault::corrupt_request, Fault::garbage_before, Fault::garbage_after,
                                Fault::cut_off};

// A hex digit other than `c`, the k-th of the fifteen others.
char other_hex_digit(char c, unsigned k) {
    static const char* digits = "0123456789ABCDEF";
    const char* at = c != '\0' ? std::strchr(digits, c) : nullptr;
    const unsigned v = at ? static_cast<unsigned>(at - digits) : 0;
    return digits[(v + 1 + k % 15) % 16];
}

// The test clock, noting the retry pauses among the line's events.
class SoakClock : public platform::FakeClock {
public:
    std::vector<Event>* events = nullptr;
    void sleep_ms(uint32_t d) override {
        if (d == RETRY_PAUSE_MS && events) events->push_back({Event::pause, "", 0, ""});
        FakeClock::sleep_ms(d);
    }
};

// A line whose far end is the simulator's engine, spoiling frames at random.
class NoisyLine : public platform::SerialLine {
public:
    NoisyLine(qd6sim::SimRadio& radio, SoakClock& clock) : radio_(radio), clock_(clock) {}

    std::mt19937* rng = nullptr;
    double fault_rate = 0;
    int hang_up_at = 0;  // the frame on which the radio's end goes away; 0 never
    std::vector<Event> events;
    bool gone = false;
    int faults_made = 0;

    void start_operation() {
        events.clear();
        frames_ = 0;
        idle_polls_ = 0;
        gone = false;
        input_.clear();
    }

    bool write_all(const uint8_t* data, size_t n) override {
        if (gone) return false;
        std::string frame(reinterpret_cast<const char*>(data), n);
        events.push_back(frame_event(frame));
        if (hang_up_at > 0 && ++frames_ >= hang_up_at) {
            gone = true;
            return true;
        }
        if (frame.size() < 2 || frame.front() != '\x01' || frame.back() != '\r') {
            ADD_FAILURE() << "a frame not sent in one write";
            return true;
        }
        answer(frame.substr(1, frame.size() - 2));
        return true;
    }

    long read_some(uint8_t* buf, size_t n) override {
        if (gone) return -1;
        size_t k = 0;
        while (k < n && !input_.empty() && input_.front().at <= clock_.ms) {
            buf[k++] = input_.front().byte;
            input_.pop_front();
        }
        if (k == 0) note_idle();
        return static_cast<long>(k);
    }

    platform::SerialWait wait_readable(uint32_t timeout_ms) override {
        if (gone) return platform::SerialWait::gone;
        if (!input_.empty() && input_.front().at <= clock_.ms + timeout_ms) {
            clock_.ms = std::max(clock_.ms, input_.front().at);
            return platform::SerialWait::readable;
        }
        if (timeout_ms == 0) note_idle();
        clock_.ms += timeout_ms;  // the wait itself, not a pause of the code
        return platform::SerialWait::timed_out;
    }

    void drain() override {
        while (!input_.empty() && input_.front().at <= clock_.ms) input_.pop_front();
    }

private:
    struct Arriving {
        uint64_t at;
        uint8_t byte;
    };

    // Waiting without the clock moving: a spinning loop. Stop it as a hang-up
    // would, so the test fails instead of hanging.
    void note_idle() {
        if (++idle_polls_ > 10000) {
            ADD_FAILURE() << "the link polls without waiting";
            gone = true;
        }
    }

    void arrive(const std::string& bytes, uint64_t delay_ms) {
        const uint64_t at = clock_.ms + delay_ms;
        for (char c : bytes) {
            auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                                        [](uint64_t t, const Arriving& a) { return t < a.at; });
            input_.insert(pos, Arriving{at, static_cast<uint8_t>(c)});
        }
        idle_polls_ = 0;
    }

    std::string noise() {
        std::string s;
        int n = 1 + static_cast<int>((*rng)() % 8);
        while (static_cast<int>(s.size()) < n) {
            char c = static_cast<char>((*rng)() % 256);
            // Noise that forges an ACK is indistinguishable from one; the block
            // read-back would catch it, a single-byte write could not.
            if (c != '\x06') s += c;
        }
        return s;
    }

    Fault draw_fault() {
        std::uniform_real_distribution<double> p(0, 1);
        if (p(*rng) >= fault_rate) return Fault::none;
        ++faults_made;
        return ALL_FAULTS[(*rng)() % std::size(ALL_FAULTS)];
    }

    void answer(std::string body) {
        const std::string original = body;
        Fault f = draw_fault();
        if (f == Fault::corrupt_request && body.compare(0, 3, "130") != 0) f = Fault::none;
        events.back().note = FAULT_NAMES[static_cast<int>(f)];
        const bool second_read = body.compare(0, 3, "140") == 0 && body == last_body_;
        size_t prefix = 0;
        // What a corrupted read-back must not show: the digits sent, where
        // they were spoiled on the way in (the two faults would cancel out).
        const std::string sent = last_body_.compare(0, 3, "130") == 0 && body.compare(0, 3, "140") == 0 &&
                                         last_body_.compare(3, 3, body, 3, 3) == 0
                                     ? last_sent_
                                     : std::string();
        const size_t previous_prefix = last_prefix_;
        last_body_ = body;
        last_sent_ = original;
        last_prefix_ = 0;
        switch (f) {
        case Fault::nak: arrive("\x15", 1); return;
        case Fault::unheard: return;
        case Fault::corrupt_request: {
            size_t at = 6 + (*rng)() % 32;
            body[at] = other_hex_digit(body[at], (*rng)());
            break;
        }
        default: break;
        }
        std::string reply = radio_.answer(body);
        uint64_t delay = 1;
        switch (f) {
        case Fault::lost_answer: return;
        case Fault::slow: delay = 100 + (*rng)() % 400; break;
        case Fault::late: delay = LONGEST_WAIT_MS + 50 + (*rng)() % 350; break;
        case Fault::corrupt_answer:
            if (reply.size() > 4) {
                size_t at = 3 + (*rng)() % (reply.size() - 4);
                const char was = reply[at];
                const char forbidden = sent.size() > at + 3 ? sent[at + 3] : was;
                do reply[at] = other_hex_digit(was, ++corruptions_);
                while (reply[at] == was || reply[at] == forbidden);
            } else if (!reply.empty()) {
                reply[0] = 'x';
            }
            break;
        case Fault::garbage_before: {
            std::string n = noise();
            // Two noise bursts of one length before both reads of a block
            // move both lines alike; no comparison can see that, so the soak
            // does not make that coincidence.
            if (second_read && n.size() == previous_prefix) n += 'z';
            prefix = n.size();
            reply = n + reply;
            events.back().note += " " + qd6sim::printable(n);
            break;
        }
        case Fault::garbage_after: {
            std::string n = noise();
            reply += n;
            events.back().note += " " + qd6sim::printable(n);
            break;
        }
        case Fault::cut_off:
            if (!reply.empty()) reply.resize((*rng)() % reply.size());
            break;
        default: break;
        }
        arrive(reply, delay);
        last_prefix_ = prefix;
    }

    qd6sim::SimRadio& radio_;
    SoakClock& clock_;
    std::deque<Arriving> input_;
    int frames_ = 0;
    int idle_polls_ = 0;
    unsigned corruptions_ = 0;
    std::string last_body_, last_sent_;  // the frame before, as received and as sent
    size_t last_prefix_ = 0;            // noise put before its answer
};

Image eeprom_of(const qd6sim::SimRadio& radio) {
    Image i;
    const qd6sim::Eeprom e = radio.eeprom();
    std::memcpy(i.data(), e.data(), IMAGE_SIZE);
    return i;
}

// How often a frame is spoiled, chosen per operation: clean runs, a noisy
// cable, and a line so bad that transfers fail.
constexpr double FAULT_RATES[] = {0, 0, 0.002, 0.01, 0.03, 0.08, 0.3};

class FaultSoak : public OperationDriver {
protected:
    void SetUp() override {
        OperationDriver::SetUp();
        platform::set_clock(&clock_);
        clock_.ms = 10ull * 3600 * 1000;
        line_.rng = &rng_;
        link_use_line(&line_);
    }
    void TearDown() override {
        link_use_line(nullptr);
        OperationDriver::TearDown();
    }

    std::mt19937 rng_{soak_seed() + (family::IS_D ? 1 : 0)};
    qd6sim::SimRadio radio_;
    SoakClock clock_;
    NoisyLine line_{radio_, clock_};
};

TEST_F(FaultSoak, ReadAndProgramThroughRandomLineFaults) {
    const int OPERATIONS = soak_operations(240);
    Tally tally;
    for (int i = 0; i < OPERATIONS; ++i) {
        OpKind op;
        op.read = rng_() % 2 == 0;
        op.mode = rng_() % 8 == 0 ? 1 : 0;
        if (!op.read) build_program(static_cast<uint32_t>(rng_()), 1 + static_cast<int>(rng_() % 15));
        line_.fault_rate = FAULT_RATES[rng_() % std::size(FAULT_RATES)];
        line_.hang_up_at = rng_() % 12 == 0 ? 1 + static_cast<int>(rng_() % 300) : 0;
        line_.start_operation();
        clock_.events = &line_.events;

        const uint64_t started = clock_.ms;
        OpRecord r = run_operation(op, [&] { return eeprom_of(radio_); });
        const uint64_t took = clock_.ms - started;
        clock_.events = nullptr;
        r.events = line_.events;
        r.line_gone = line_.gone;
        r.gone_reason = "the radio's line: device disconnected";

        const std::string label = "operation " + std::to_string(i) + ", fault rate " +
                                  std::to_string(line_.fault_rate) + ", hang-up at " +
                                  std::to_string(line_.hang_up_at);
        check_operation(r, label);
        // The time it took, by the test's clock: every frame's pauses and its
        // longest wait, and the pauses between attempts.
        int frames = 0, pauses = 0;
        for (const Event& e : r.events) (e.kind == Event::frame ? frames : pauses)++;
        EXPECT_LE(took, frames * (LONGEST_WAIT_MS + BLOCK_PAUSE_MS + FRAME_PAUSE_MS) +
                            static_cast<uint64_t>(pauses) * RETRY_PAUSE_MS + BLOCK_PAUSE_MS)
            << label;
        tally.add(r);
        if (HasFatalFailure() || testing::Test::HasFailure()) {
            ADD_FAILURE() << "stopped at " << label;
            break;
        }
    }
    std::printf("[ soak     ] %s; %d spoiled frames\n", tally.summary().c_str(), line_.faults_made);
    // The draw must have given both outcomes in quantity, or the soak proves
    // little.
    EXPECT_GE(tally.succeeded, OPERATIONS / 4);
    EXPECT_GE(tally.failed, OPERATIONS / 10);
    EXPECT_GE(tally.gone, 5);
}

// The simulator on a pseudo-terminal, with its own faults per operation.
class PtySoak : public OperationDriver {
protected:
    // Notes after how many received frames each retry pause came.
    class PausingClock : public link_testing::SkipClock {
    public:
        std::function<size_t()> frames_so_far;
        std::vector<size_t> pauses_after;
        void sleep_ms(uint32_t ms) override {
            if (ms == RETRY_PAUSE_MS && frames_so_far) pauses_after.push_back(frames_so_far());
            SkipClock::sleep_ms(ms);
        }
    };

    void SetUp() override {
        OperationDriver::SetUp();
        platform::set_clock(&clock_);
        eeprom_ = qd6sim::factory_image();
    }
    void TearDown() override {
        serial_close();
        if (radio_) radio_->stop();
        radio_.reset();
        unsetenv("QD6_COM1");
        OperationDriver::TearDown();
    }
    void start_radio(const qd6sim::Faults& faults) {
        serial_close();
        if (radio_) {
            radio_->stop();
            eeprom_ = radio_->eeprom();
        }
        radio_ = std::make_unique<qd6sim::SimRadio>(faults, eeprom_);
        std::string error;
        ASSERT_TRUE(radio_->open(error)) << error;
        setenv("QD6_COM1", radio_->device_path().c_str(), 1);
        radio_->start();
    }

    qd6sim::Faults draw_faults(bool read, bool allow_silence) {
        qd6sim::Faults f;
        switch (rng_() % 8) {
        case 0:
        case 1: break;  // a good radio
        case 2:
            f.nak_every = 2 + static_cast<int>(rng_() % 40);
            f.nak_command = COMMANDS[rng_() % std::size(COMMANDS)];
            // A NAK in the second read of a block is part of that line, which
            // then waits out its time-out, in real time here: keep them few.
            if (read && f.nak_command == std::string("140")) f.nak_every += 60;
            break;
        case 3:
            f.corrupt_block = static_cast<int>(rng_() % 128) * 16;
            f.corrupt_times = rng_() % 4 == 0 ? -1 : 1 + static_cast<int>(rng_() % 5);
            break;
        case 4: f.pad_reply = static_cast<int>(rng_() % 40); break;
        case 5: f.lowercase = true; break;
        case 6: f.hang_up_after = 1 + static_cast<int>(rng_() % 300); break;
        case 7:
            if (allow_silence) f.silent = true;
            break;
        }
        return f;
    }

    std::mt19937 rng_{soak_seed() + 7 + (family::IS_D ? 1 : 0)};
    PausingClock clock_;
    qd6sim::Eeprom eeprom_;
    std::unique_ptr<qd6sim::SimRadio> radio_;
};

TEST_F(PtySoak, ReadAndProgramAgainstTheSimulatorsFaults) {
    // A silent radio costs its time-outs in real time here: keep it rare.
    const int OPERATIONS = soak_operations(60), SILENT_AT_MOST = 1;
    Tally tally;
    int silent = 0;
    for (int i = 0; i < OPERATIONS; ++i) {
        OpKind op;
        op.read = rng_() % 2 == 0;
        op.mode = rng_() % 8 == 0 ? 1 : 0;
        if (!op.read) build_program(static_cast<uint32_t>(rng_()), 1 + static_cast<int>(rng_() % 15));
        const qd6sim::Faults faults = draw_faults(op.read, silent < SILENT_AT_MOST);
        silent += faults.silent;
        start_radio(faults);
        if (HasFatalFailure()) return;
        clock_.pauses_after.clear();
        clock_.frames_so_far = [this] { return radio_->frames().size(); };

        OpRecord r = run_operation(op, [&] { return eeprom_of(*radio_); });
        clock_.frames_so_far = nullptr;
        const auto frames = radio_->frames();
        size_t p = 0;
        for (size_t k = 0; k <= frames.size(); ++k) {
            while (p < clock_.pauses_after.size() && clock_.pauses_after[p] == k) {
                r.events.push_back({Event::pause, "", 0, ""});
                ++p;
            }
            if (k < frames.size()) r.events.push_back(frame_event(frames[k].frame));
        }
        r.line_gone = faults.hang_up_after > 0 && static_cast<int>(frames.size()) >= faults.hang_up_after;
        r.gone_reason = radio_->device_path() + ": device disconnected";

        const std::string label = "pty operation " + std::to_string(i);
        check_operation(r, label);
        tally.add(r);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "stopped at " << label;
            break;
        }
    }
    std::printf("[ soak     ] %s\n", tally.summary().c_str());
    EXPECT_GE(tally.succeeded, OPERATIONS / 5);
    EXPECT_GE(tally.failed, OPERATIONS / 10);
}

#endif  // QD6_HAVE_SIM

}  // namespace

}  // namespace reliability
