// qd6tool-a and qd6tool-d: the work of qd6tool for one model family.
#include <iostream>

#include "tool/commands.hpp"

int main(int argc, char** argv) { return tool::family_main(argc, argv, std::cout, std::cerr); }
