// One run of a radio command over several ports at once: a thread per port,
// each with its own line and session, doing READ RADIO or PROGRAM RADIO's
// work (model check, backup, only the blocks that differ, read-back), and
// what each radio went through, for the summary and the history.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "tool/write_plan.hpp"

namespace tool {

enum class Touched { no, partly, fully };

// What one radio went through.
struct PortRun {
    std::string port;            // as the user named it
    std::string serial;          // the radio's serial number, as its factory data hold it
    std::string result = "not started";
    bool ok = false;
    Touched touched = Touched::no;
    int retries = 0;
    double seconds = 0;
    std::string backup;          // the file its program before the write went to
    uint8_t image[IMAGE_SIZE] {};  // what was read from it
    bool read_whole = false;
    char family = 0;             // what its data say, where the run learns it from the radio
    bool wrote_factory_block = false;  // the block of its factory data was sent
    int blocks_written = -1;     // blocks and single bytes sent; -1 when nothing was to be written
    int bytes_written = 0;
    const uint8_t* sent = nullptr;  // the program it was to get
    int roster_line = 0;         // the roster row it got, 0 for none
    std::vector<std::string> warnings;
    std::time_t finished_at = 0;
};

// A roster's programs, one per serial number, made before any port opens.
struct RosterImages {
    struct Entry {
        int line = 0;
        std::unique_ptr<uint8_t[]> image;  // IMAGE_SIZE bytes
    };
    std::map<std::string, Entry> by_serial;
    bool take_template = false;  // --roster-default: radios not in it get the template
};

// What every radio of a run gets.
struct Job {
    enum class Kind { program, read, restore } kind = Kind::program;
    const uint8_t (*image)[IMAGE_SIZE] = nullptr;  // the program sent, or the backup put back
    InitialData program {};                        // its factory data, for the model check
    int mode = 0;
    bool backup = true;
    bool all_blocks = false;  // write every block, as the programmers do
    bool force = false;       // restore: into a radio of another serial number too
    const RosterImages* roster = nullptr;
    std::string state_dir;
    std::time_t started = 0;  // the backups' time (an assembly line's: each radio's own)
    bool watch = false;
};

// Ports named twice (the same name, or a link and the device it names):
// the message to refuse the run with, "" when every port is named once.
std::string ports_named_twice(const std::vector<std::string>& ports);

// The backups folder of a run: made now (0700), with a warning on `warning`
// when others may read it. "" when it is there, else why not.
std::string prepare_backups(const Job& job, std::string& warning);
std::string backups_directory(const std::string& state_dir);

// Runs the job on every port at once and waits for all of them; Ctrl-C
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stops each port between two blocks.
std::vector<std::unique_ptr<PortRun>> run_on_ports(const std::vector<std::string>& ports, const Job& job);

// An assembly line: each port programs every radio plugged into it, one
// after another, until Ctrl-C; a radio programmed once in the run is left
// alone unless `again`. `on_radio` hears of each radio as it is done (from
// the port's thread). Returns every radio done.
std::vector<std::unique_ptr<PortRun>> watch_ports(const std::vector<std::string>& ports, const Job& job, bool again,
                                                  const std::function<void(const PortRun&)>& on_radio);

// The radio's serial number as the summary shows it, from its BCD bytes.
std::string serial_number_text(const uint8_t* bcd);

}  // namespace tool
