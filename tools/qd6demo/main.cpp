// qd6demo-a / qd6demo-d: writes this family's demo program into a directory.
//   qd6demo-a DIR    -> DIR/DEMO-A.ROM
#include <cstdio>
#include <filesystem>

#include "demo_program.hpp"
#include "platform/screen.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    // The demo is written into the current directory, so the process moves to the given one first.
    // If that fails, it ends before anything is built.
    std::filesystem::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], ec.message().c_str());
        return 1;
    }
    // Building the demo draws the memory line, so a screen backend has to be in place before
    // write_demo_file.
    platform::use_headless();
    try {
        if (demo::write_demo_file() != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], demo::demo_file_name());
            return 1;
        }
    } catch (const demo::DemoRefused& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
