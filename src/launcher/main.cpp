// qd6: the launcher of the two programmers. Of arguments it takes only
// --help and --version; anything else is refused.
#include <cstdio>

#include "launcher/launcher.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
    if (int rc = launcher::answer_command_line(argc, argv, stdout, stderr); rc >= 0) return rc;
    try {
        platform::set_backend(platform::make_terminal_backend());
    } catch (const platform::TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return launcher::launcher_main(stdout);
}
