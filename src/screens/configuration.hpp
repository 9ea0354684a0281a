// RADIO CONFIGURATION, the group summary and (family D) GROUP INFORMATION.
#pragma once

void show_group_summary();
int radio_configuration();
int group_information();
