// qd6tool-a and qd6tool-d: the work of qd6tool for one model family.
#include <iostream>

#include "platform/whole_files.hpp"

#include "family/this_family.hpp"
#include "image/model.hpp"
#include "tool/commands.hpp"

int main(int argc, char** argv) {
    // A closed pipe on standard output is a failed write, which the command
    // reports with its reason and status 2, not a signal that ends it silently.
    platform::ignore_broken_pipe();
    set_program_family(family::THIS_FAMILY);
    return tool::family_main(argc, argv, std::cout, std::cerr);
}
