// qd6: the launcher of the two programmers. It takes no arguments.
#include <cstdio>

#include "launcher/launcher.hpp"
#include "platform/terminal.hpp"

int main() {
    platform::set_backend(platform::make_terminal_backend());
    return launcher::launcher_main(stdout);
}
