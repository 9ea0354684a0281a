// qd6tool: one program for both model families.
#include <iostream>

#include "platform/whole_files.hpp"
#include "tool/commands.hpp"

int main(int argc, char** argv) {
    // A closed pipe on standard output is a failed write, which the command
    // reports with its reason and status 2, not a signal that ends it silently.
    platform::ignore_broken_pipe();
    return tool::tool_main(argc, argv, std::cout, std::cerr);
}
