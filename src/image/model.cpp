#include "image/model.hpp"

#include <cstring>

uint8_t radio_image[IMAGE_SIZE];
InitialData initial_data;
CommonData common_data;
DtmfData dtmf_data;
SelcallMenu selcall_menus[MAX_SELCALL_MENUS];
Tag tags[MAX_TAGS];
GroupRecord groups[GROUP_RECORDS];
uint8_t user_tone_menu = 0xFF;
uint8_t user_tones[USER_TONE_COUNT];

uint16_t& group_count = common_data.group_count;
uint16_t selcall_menu_count;
uint16_t total_channel_count;
uint16_t total_status_tags;
uint16_t total_call_tags;

// TODO(image): defaults, tables and frequency arithmetic.
void reset_initial_data() {}
void reset_program_data() {}
void reset_selcall_menu(int) {}
void reset_channel(int, int) {}
