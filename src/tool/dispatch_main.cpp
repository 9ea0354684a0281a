// qd6tool: the user's command; runs the family build the program is for.
#include <iostream>

#include "family/family.hpp"
#include "image/model.hpp"
#include "tool/dispatch.hpp"

int main(int argc, char** argv) {
    // The dispatcher reads program files before it knows their family.
    set_program_family(family::FAMILY_A);
    tool::Options o;
    if (int rc = tool::parse_command_line(argc, argv, o, std::cout, std::cerr); rc >= 0) return rc;
    std::string error;
    const char family = tool::choose_family(o, error);
    if (!family) {
        std::cerr << "qd6tool: " << error << "\n";
        return tool::EXIT_USAGE;
    }
    const std::string dir = tool::own_directory();
    if (dir.empty()) {
        std::cerr << "qd6tool: its own directory is unknown, so qd6tool-a and qd6tool-d cannot be found\n";
        return tool::EXIT_USAGE;
    }
    const std::string failure = tool::run_family_tool(dir, family, argc, argv);
    std::cerr << "qd6tool: " << failure << "\n";
    return tool::EXIT_USAGE;
}
