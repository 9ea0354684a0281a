// qd6: the launcher of the two programmers. It takes no arguments; --help
// prints what it does and ends.
#include <cstdio>
#include <cstring>

#include "launcher/launcher.hpp"
#include "platform/terminal.hpp"

namespace {

const char* const HELP = R"(Usage: qd6

The launcher of the KL640 radio programmers. Its menu chooses the model
(KL640(A/B/C) or KL640(D/E/F)), the monitor type (COLOR or MONOCHROME) and
the port (COM1 or COM2); EXECUTE starts qd6a or qd6d from the directory that
holds qd6, waits for it and shows the menu again; QUIT or Esc ends it.
It needs a terminal of 80 x 25 or larger.

Environment:
  QD6_COM1, QD6_COM2  the device of COM1 and COM2 (default /dev/ttyS0 and
                      /dev/ttyS1), e.g. a USB serial adapter /dev/ttyUSB0
  QD6_TRACE=FILE      append every byte sent to and received from the radio
                      to FILE, with times

See qd6(1); qd6sim(1) is a simulated radio to try it without one.
)";

bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        std::fputs(HELP, stdout);
        return 0;
    }
    try {
        platform::set_backend(platform::make_terminal_backend());
    } catch (const platform::TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return launcher::launcher_main(stdout);
}
