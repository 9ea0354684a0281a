#include "edit/configuration.hpp"

// Placeholders until the configuration views are built.
void show_group_summary() {}
int radio_configuration() { return 0; }
int group_information() { return 0; }
