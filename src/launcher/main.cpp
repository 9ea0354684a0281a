// qd6: the launcher of the two programmers. It takes no arguments.
#include <cstdio>

#include "launcher/launcher.hpp"
#include "platform/terminal.hpp"

int main() {
    try {
        platform::set_backend(platform::make_terminal_backend());
    } catch (const platform::TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return launcher::launcher_main(stdout);
}
