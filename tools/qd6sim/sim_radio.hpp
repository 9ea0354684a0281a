// A simulated radio on a pseudo-terminal: answers the four commands of the
// radio's serial protocol from a 2048-byte EEPROM, with faults on request.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace qd6sim {

inline constexpr int EEPROM_SIZE = 2048;
using Eeprom = std::array<uint8_t, EEPROM_SIZE>;

// The EEPROM of a radio fresh from the factory: programmed initial data
// (UHF, 6.25 kHz, model 0), default common data, no menus, no groups.
Eeprom factory_image();
Eeprom blank_image();  // all 0xFF: never programmed

struct Faults {
    int nak_every = 0;            // NAK every Nth frame of nak_command; 0 = never
    std::string nak_command;      // "110", "120", "130", "140"; empty = every command
    int corrupt_block = -1;       // block address whose read-back gets a wrong digit
    int corrupt_times = 0;        // how many read-backs of it; -1 = every one
    bool silent = false;          // never answer
    bool lowercase = false;       // hex digits in lower case
    int pad_reply = 0;            // extra '0' characters before the CR of reply lines
    int reply_delay_ms = 0;       // pause before each answer
    int hang_up_after = 0;        // close the line on receiving frame N; 0 = never
    // Pace both directions like a line of this rate, 11 bits a byte: a frame
    // counts as received when its last byte would have arrived, and the
    // answer goes out byte by byte after that. 0 = no pacing.
    unsigned baud = 0;
};

// How the serving thread waits for the programmer's next frame.
struct Serving {
    // After each batch of input, keep reading the line without sleeping for
    // this long before blocking again: the next frame, sent after the
    // programmer's pause, finds the thread awake. 0 = always block (default).
    unsigned busy_poll_us = 0;
};

// One frame as received (SOH to CR) and what was sent back ("" for nothing).
struct FrameRecord {
    std::string frame;
    std::string reply;
};

class SimRadio {
public:
    explicit SimRadio(Faults faults = {}, const Eeprom& eeprom = factory_image());
    ~SimRadio();
    SimRadio(const SimRadio&) = delete;
    SimRadio& operator=(const SimRadio&) = delete;

    // Opens the pseudo-terminal; false with `error` set when that fails.
    bool open(std::string& error);
    // The device the programmer opens, e.g. /dev/pts/3.
    const std::string& device_path() const { return device_path_; }

    // Appends a line per frame to `path` ("" stops logging). False when the
    // file cannot be opened.
    bool set_log_file(const std::string& path);

    // Serves the line until stop() or hang-up.
    void serve();
    // serve() in a background thread.
    void start();
    // Ends serve(), waits for the thread. Safe to call from any thread, more
    // than once; the engine can be started again afterwards.
    void stop();
    // Closes the pseudo-terminal: the programmer's side sees the device vanish.
    void hang_up();

    Eeprom eeprom() const;
    void set_eeprom(const Eeprom& e);
    // A radio plugged into the cable: it answers, from `e` (its own EEPROM
    // and serial number); unplugged, the line stays silent. The pseudo-
    // terminal stays open either way, as a USB adapter stays plugged in.
    void plug(const Eeprom& e);
    void unplug();
    std::vector<FrameRecord> frames() const;
    // Frames received with this command ("140"), NAKed or not.
    int frame_count(const std::string& command) const;
    void clear_frames();
    void set_faults(const Faults& f);
    // Set before start(); takes effect when serve() begins.
    void set_serving(const Serving& s) { serving_ = s; }

    // The answer to one frame body (the bytes between SOH and CR), updating
    // the EEPROM and the fault counters. "" means no answer.
    std::string answer(const std::string& body);

private:
    // Reads the line without blocking until input comes, stop() is called or
    // `window_ns` has passed; the bytes read, 0 when none came.
    ssize_t busy_read(int master, uint8_t* buf, size_t size, uint64_t window_ns);
    void handle_input(const uint8_t* data, size_t n);
    // The time of one byte at the paced rate (ns); 0 without pacing.
    uint64_t byte_ns() const;
    // Paced: waits until the byte last handled would have come in.
    void wait_for_arrival();
    void finish_frame();
    void send(const std::string& reply);
    void log_frame(const std::string& frame, const std::string& reply);
    void log_note(const std::string& note);
    void close_fds();

    mutable std::mutex mutex_;
    Faults faults_;
    Serving serving_;
    Eeprom eeprom_;
    std::map<std::string, int> command_counts_;
    int corruptions_done_ = 0;
    int frames_answered_ = 0;
    std::vector<FrameRecord> frames_;
    FILE* log_ = nullptr;

    std::atomic<int> master_fd_{-1};
    std::atomic<int> slave_fd_{-1};  // kept open so the programmer may close its side at will
    int wake_[2] = {-1, -1};
    std::string device_path_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    // Frame being received.
    enum class Rx { idle, frame, skip } rx_ = Rx::idle;
    std::string body_;
    size_t skipped_ = 0;
    // Paced: when the byte being handled arrives, and when the line in will be
    // free for the next one (monotonic ns).
    uint64_t rx_arrival_ns_ = 0;
    uint64_t rx_free_ns_ = 0;
};

// Escapes control characters for logs: <SOH>, <CR>, <ACK>, <NAK>, \xHH.
std::string printable(const std::string& bytes);

}  // namespace qd6sim
