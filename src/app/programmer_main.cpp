// qd6a / qd6d: the programmer of one model family; its main gives the family it is built for.
#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "image/model.hpp"

int main(int argc, char** argv) {
    set_program_family(family::THIS_FAMILY);
    return programmer_main(argc, argv);
}
