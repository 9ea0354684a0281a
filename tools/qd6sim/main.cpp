// qd6sim: a simulated radio for trying the programmers without one.
#include <csignal>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/version.hpp"
#include "qd6sim/image_file.hpp"
#include "qd6sim/sim_radio.hpp"

namespace {

const char* const HELP = R"(Usage: qd6sim [options]

A simulated radio of the KL640 family on a pseudo-terminal. It prints the
device to open (e.g. /dev/pts/3) on the first line of its output, then answers
the radio's serial protocol until it is stopped with Ctrl-C or SIGTERM:
"110" write a byte (ACK), "120" read a byte ("120" + 2 hex digits + CR),
"130" write 16 bytes (ACK), "140" read 16 bytes ("140" + 32 hex digits + CR).
Frames with a wrong length, a bad hex digit or an address out of range get
NAK; bytes before SOH are skipped. The simulator keeps the device open itself,
so a programmer may open and close it as often as it likes.

The EEPROM (2048 bytes):
  --image FILE        load it from FILE: a raw 2048-byte file, or else a .ROM
                      program file (137 lines: date, 8 header lines, 128 lines
                      of 16 comma-separated hex bytes; CR LF or LF)
  --blank             a radio that was never programmed (all bytes 0xFF)
                      Without either: a built-in factory image (UHF, 6.25 kHz,
                      no menus, no groups) that READ RADIO accepts.
  --save FILE         write the EEPROM to FILE on exit (also after Ctrl-C or
                      SIGTERM): .ROM text when FILE ends in .ROM, raw otherwise

The line:
  --link PATH         make PATH a symbolic link to the device (e.g.
                      /tmp/qd6-com1, for QD6_COM1=/tmp/qd6-com1); removed on exit
  --log FILE          append every frame received and the answer to FILE
  --baud N            pace both directions like an N-baud line, 11 bits a
                      byte (8 data bits, 2 stop bits), e.g. --baud 9600: a
                      frame counts as received when its last byte would have
                      arrived, and the answer goes out at that pace after it
  --busy-poll US      after each frame, keep reading the line for US
                      microseconds (up to 1000000) without sleeping, so that
                      a frame sent after the programmer's 2 ms or 5 ms pause
                      is answered at once rather than after the thread's
                      wake-up; keeps one CPU busy while frames come. For
                      timing the programmer (the benchmarks); default 0: the
                      simulator sleeps until input comes

Faults:
  --nak-every N       answer every Nth frame with NAK (of --nak-command's)
  --nak-command CMD   count only frames of CMD (110, 120, 130 or 140) for
                      --nak-every; default: all frames
  --corrupt ADDR      give one wrong hex digit in the read-back of the block
                      at ADDR (hex, e.g. 0x120 or 120), once
  --corrupt-times N   ... the first N read-backs of that block
  --corrupt-always    ... every read-back of that block
  --silent            never answer (a radio that is off or not connected)
  --lowercase         lower-case hex digits in the answers
  --pad-reply N       N extra '0' characters before the CR of answer lines
  --reply-delay MS    wait MS milliseconds before each answer
  --hang-up-after N   close the device on receiving the Nth frame
  --plug FILE         a radio to plug in on SIGUSR1 (its image as --image
                      takes it); repeat for the radios one after another
  --unplugged         start with no radio on the cable (silent)
Plugging radios in and out (an assembly line): SIGUSR1 plugs in the next
radio of --plug (the first again after the last), SIGUSR2 unplugs it.
  --help              this text
  --version           the version of qd6 it belongs to
)";

// Takes the whole string or nothing: trailing characters, negative values and values above 1000000
// are refused, and out then keeps its old value. With base 16, "120" and "0x120" both give 288.
bool parse_int(const char* s, int& out, int base = 10) {
    if (!s || !*s) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    long v = std::strtol(s, &end, base);
    if (errno != 0 || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Status 2 marks a bad command line; failures while running give 1.
int usage_error(const std::string& text) {
    std::fprintf(stderr, "qd6sim: %s\n(qd6sim --help lists the options)\n", text.c_str());
    return 2;
}

// What the command line asked for. An empty string means that the option was not given; faults and
// serving are handed on to SimRadio as they stand.
struct Options {
    qd6sim::Faults faults;
    qd6sim::Serving serving;
    std::string image_file, save_file, link_path, log_file;
    std::vector<std::string> plug_files;
    bool blank = false;
    bool unplugged = false;
};

// Returns -1 when the options are fine, otherwise the exit status.
int parse_options(int argc, char** argv, Options& o) {
    // Held back until all arguments are read, so --corrupt, --corrupt-times and --corrupt-always
    // may come in any order.
    bool corrupt_always = false;
    int corrupt_times = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it as
        // an option. False when the option was the last argument.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        // A missing value and a malformed one both give false, so the caller needs one message for
        // the two. The range beyond parse_int's 0 to 1000000 is checked at each option.
        auto number = [&](int& n, int base = 10) {
            const char* v = nullptr;
            return value(v) && parse_int(v, n, base);
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            // Ends at once: arguments after --help are not looked at, while a bad one before it
            // has already been reported.
            std::fputs(HELP, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("qd6sim %s\n", platform::QD6_VERSION);
            return 0;
        } else if (a == "--image") {
            if (!value(v)) return usage_error("--image needs a file");
            o.image_file = v;
        } else if (a == "--save") {
            if (!value(v)) return usage_error("--save needs a file");
            o.save_file = v;
        } else if (a == "--link") {
            if (!value(v)) return usage_error("--link needs a path");
            o.link_path = v;
        } else if (a == "--log") {
            if (!value(v)) return usage_error("--log needs a file");
            o.log_file = v;
        } else if (a == "--blank") {
            o.blank = true;
        } else if (a == "--baud") {
            int n = 0;
            if (!number(n) || n < 300) return usage_error("--baud needs a rate of 300 or more");
            o.faults.baud = static_cast<unsigned>(n);
        } else if (a == "--busy-poll") {
            int n = 0;
            // No range check is needed here, since parse_int already stops at 1000000.
            if (!number(n)) return usage_error("--busy-poll needs microseconds, 0 to 1000000");
            o.serving.busy_poll_us = static_cast<unsigned>(n);
        } else if (a == "--nak-every") {
            if (!number(o.faults.nak_every) || o.faults.nak_every < 1)
                return usage_error("--nak-every needs a number of 1 or more");
        } else if (a == "--nak-command") {
            if (!value(v)) return usage_error("--nak-command needs 110, 120, 130, 140 or all");
            std::string c = v;
            // An empty command is how answer() recognizes that all frames count.
            if (c == "all") c.clear();
            else if (c != "110" && c != "120" && c != "130" && c != "140")
                return usage_error("--nak-command needs 110, 120, 130, 140 or all");
            o.faults.nak_command = c;
        } else if (a == "--corrupt") {
            // Blocks start at multiples of 16: 0x120 is 288 = 18 * 16 and passes, 0x125 leaves 5
            // and is refused. The last block starts at 2048 - 16 = 2032, which is 0x7F0.
            if (!number(o.faults.corrupt_block, 16) || o.faults.corrupt_block % 16 != 0 ||
                o.faults.corrupt_block > qd6sim::EEPROM_SIZE - 16)
                return usage_error("--corrupt needs a block address, 000 to 7F0 in steps of 10 (hex)");
        } else if (a == "--corrupt-times") {
            if (!number(corrupt_times) || corrupt_times < 1)
                return usage_error("--corrupt-times needs a number of 1 or more");
        } else if (a == "--corrupt-always") {
            corrupt_always = true;
        } else if (a == "--plug") {
            if (!value(v)) return usage_error("--plug needs a file");
            o.plug_files.push_back(v);
        } else if (a == "--unplugged") {
            o.unplugged = true;
        } else if (a == "--silent") {
            o.faults.silent = true;
        } else if (a == "--lowercase") {
            o.faults.lowercase = true;
        } else if (a == "--pad-reply") {
            if (!number(o.faults.pad_reply) || o.faults.pad_reply > 4096)
                return usage_error("--pad-reply needs a number from 0 to 4096");
        } else if (a == "--reply-delay") {
            if (!number(o.faults.reply_delay_ms) || o.faults.reply_delay_ms > 60000)
                return usage_error("--reply-delay needs milliseconds, 0 to 60000");
        } else if (a == "--hang-up-after") {
            if (!number(o.faults.hang_up_after) || o.faults.hang_up_after < 1)
                return usage_error("--hang-up-after needs a number of 1 or more");
        } else {
            return usage_error("unknown option " + a);
        }
    }
    // A negative count means no limit to answer(), so --corrupt-always wins over --corrupt-times.
    // Without a block the counts have no effect.
    if (o.faults.corrupt_block >= 0) o.faults.corrupt_times = corrupt_always ? -1 : corrupt_times;
    // Tested after the loop so that the order of the two options does not matter.
    if (o.blank && !o.image_file.empty()) return usage_error("--blank and --image exclude each other");
    return -1;
}

// Points `link` at `target`, replacing an old symbolic link but never a file.
bool make_link(const std::string& link, const std::string& target) {
    struct stat st {};
    // lstat looks at the link itself, so a link left by an earlier run is found even when its
    // device no longer exists; stat would follow it and report nothing there.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "qd6sim: %s exists and is not a symbolic link; left alone\n", link.c_str());
            return false;
        }
        // symlink refuses a name that is already taken, so the old link has to go first.
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "qd6sim: %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = parse_options(argc, argv, o);
    if (status >= 0) return status;

    // The starting image; --image then replaces it. A file that cannot be loaded ends the program
    // before a terminal is opened.
    qd6sim::Eeprom eeprom = o.blank ? qd6sim::blank_image() : qd6sim::factory_image();
    std::string error;
    if (!o.image_file.empty() && !qd6sim::load_image_file(o.image_file, eeprom, error)) {
        std::fprintf(stderr, "qd6sim: %s\n", error.c_str());
        return 1;
    }

    // The signals that end the simulator are taken by sigwait below, in this
    // thread only; the serving thread never sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    sigaddset(&stop_signals, SIGUSR1);
    sigaddset(&stop_signals, SIGUSR2);
    // Has to come before radio.start(), because a new thread inherits the mask of the one that
    // creates it. A signal that arrives before the sigwait loop stays pending and is handled
    // there, so an early SIGUSR1 does not kill the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::vector<qd6sim::Eeprom> plugged;
    // All images are loaded before serving begins, so a bad file is reported at start and not at
    // some later SIGUSR1.
    for (const std::string& f : o.plug_files) {
        qd6sim::Eeprom e{};
        if (!qd6sim::load_image_file(f, e, error)) {
            std::fprintf(stderr, "qd6sim: %s\n", error.c_str());
            return 1;
        }
        plugged.push_back(e);
    }
    // An empty cable is the same flag as --silent. The first SIGUSR1 therefore brings a radio that
    // answers, whichever of the two options set it.
    if (o.unplugged) o.faults.silent = true;

    qd6sim::SimRadio radio(o.faults, eeprom);
    radio.set_serving(o.serving);
    // The device gets its name in open(), so the link and the printed line have to come after it.
    if (!radio.open(error)) {
        std::fprintf(stderr, "qd6sim: %s\n", error.c_str());
        return 1;
    }
    if (!o.log_file.empty() && !radio.set_log_file(o.log_file)) {
        std::fprintf(stderr, "qd6sim: %s: %s\n", o.log_file.c_str(), std::strerror(errno));
        return 1;
    }
    // The link is made before the device is printed, so a script that has read the first line can
    // already use the link.
    if (!o.link_path.empty() && !make_link(o.link_path, radio.device_path())) return 1;

    std::printf("%s\n", radio.device_path().c_str());
    // Output to a pipe is buffered in blocks; without the flush a script waiting for the device
    // name would not see it while the simulator runs.
    std::fflush(stdout);

    radio.start();
    int sig = 0;
    size_t next = 0;
    for (;;) {
        // The main thread sleeps here while the serving thread does the work; plugging and
        // unplugging reach that thread through SimRadio's own lock.
        sigwait(&stop_signals, &sig);
        if (sig == SIGUSR2) {
            radio.unplug();
        } else if (sig == SIGUSR1) {
            // With three files, four signals plug in images 0, 1, 2 and 0 again. The stored images
            // are not updated, so a radio that comes round again is as its file had it, without
            // what was written to it before. With no --plug file the current EEPROM is put back,
            // as if the same radio were reconnected.
            radio.plug(plugged.empty() ? radio.eeprom() : plugged[next++ % plugged.size()]);
        } else {
            break;
        }
    }
    // Waits for the serving thread to end, so no write command can change the EEPROM between here
    // and the save.
    radio.stop();

    int rc = 0;
    // Saves the radio plugged in last, even if it has been unplugged since. A failed save sets the
    // exit status but does not skip the removal of the link.
    if (!o.save_file.empty() && !qd6sim::save_image_file(o.save_file, radio.eeprom(), error)) {
        std::fprintf(stderr, "qd6sim: %s\n", error.c_str());
        rc = 1;
    }
    if (!o.link_path.empty()) {
        struct stat st {};
        // Checked again because the path may have been replaced during the run; a file that is not
        // a symbolic link stays.
        if (lstat(o.link_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(o.link_path.c_str());
    }
    return rc;
}
