// qd6a / qd6d: the programmer of one model family.
#include "app/main_menu.hpp"

int main(int argc, char** argv) { return programmer_main(argc, argv); }
