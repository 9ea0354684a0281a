#include "screens/radio_ops.hpp"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "family/family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "screens/configuration.hpp"

namespace {

constexpr const char* KEY_HELP_BACK = "Esc = Back To Main Menu";
constexpr int REASON_WIDTH = 79;  // columns 2 to 80 of the prompt row
// How long "ROM DATA ERASING !!" stands before the main menu draws over it.
constexpr uint32_t ERASING_NOTE_MS = 500;

// The radio's bytes PROGRAM RADIO compares with the program, in the order they
// are read.
constexpr uint16_t MODEL_CHECK_ADDRESSES[] = {
    static_cast<uint16_t>(bytemap::MODEL_BYTE.offset),
    static_cast<uint16_t>(bytemap::STEP_FACTOR.offset),
    static_cast<uint16_t>(bytemap::MODE_AND_RANGE.offset),
    static_cast<uint16_t>(bytemap::REFERENCE_DIVIDER.offset),
    static_cast<uint16_t>(bytemap::REFERENCE_DIVIDER.offset + 1),
};
// Reference divider 2016 (12.6 MHz / 6.25 kHz) as the radio stores it.
constexpr uint8_t DIVIDER_6K25_HIGH = 0x07, DIVIDER_6K25_LOW = 0xE0;

// Image bytes that are never erased in a programmed radio.
constexpr int READ_CHECK_OFFSETS[] = {
    bytemap::MODEL_BYTE.offset,
    bytemap::MODE_AND_RANGE.offset,
    bytemap::SERVICE_DISABLE.offset,
    bytemap::CHANNEL_DATA_START.offset,
};

void draw_operation_screen(const char* name, bool memory_line, bool key_help) {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line(name);
    if (memory_line) {
        draw_memory_line();
        show_memory_left(0);
    }
    if (key_help) draw_key_help(KEY_HELP_BACK);
    select_attr(attr_normal);
}

// "Are You Sure (Y/N)?" until answered; family D then blanks rows 22 to 24,
// family A leaves the question and the answer on the screen.
bool confirmed() {
    int answer = ask_confirm_until_answered();
    if constexpr (family::IS_D) show_prompt(PROMPT_CLEAR);
    return answer == CONFIRM_YES;
}

// Each operation opens the port afresh: the radio, its cable or a USB adapter
// may have been changed since the last one, and a port kept open on a device
// that has gone would go on failing. Its blocks are counted on the screen.
void open_port_afresh() {
    serial_close();
    set_link_progress(show_percent_completed);
}

// And gives it back as soon as its transfer is over, before any message waits
// for a key: between operations another program may use the line.
void give_port_back() { serial_close(); }

// The note of what is going on, shown at once: the transfer that follows
// draws nothing until its first block is done.
void show_activity(int x, int y, const char* text) {
    select_attr(attr_select);
    print_at(x, y, text);
    select_attr(attr_normal);
    platform::present();
}

// Shows a failure message. When the port itself was at fault, its reason
// stands on the prompt row while the message waits for its key.
int fail_with(int message) {
    const char* reason = link_failure_reason();
    bool has_reason = reason != nullptr && reason[0] != '\0';
    if (has_reason) {
        char line[REASON_WIDTH + 1];
        std::snprintf(line, sizeof line, "%-*.*s", REASON_WIDTH, REASON_WIDTH, reason);
        select_attr(attr_normal);
        print_at(2, PROMPT_ROW, line);
    }
    show_message(message);
    if (has_reason) {
        select_attr(attr_normal);
        print_at(2, PROMPT_ROW, prompt_text(PROMPT_CLEAR));
    }
    return -1;
}

// The message for a block transfer's result, 0 when it succeeded.
int transfer_message(int link_result, int link_message) {
    if (link_result == 0) return 0;
    return link_result == -2 ? MSG_VERIFY_ERROR : link_message;
}

// Reads the radio's model bytes; false when the link failed.
bool read_model_bytes(uint8_t (&radio)[std::size(MODEL_CHECK_ADDRESSES)]) {
    for (size_t i = 0; i < std::size(MODEL_CHECK_ADDRESSES); ++i)
        if (link_read_byte(MODEL_CHECK_ADDRESSES[i], radio[i]) != 0) return false;
    return true;
}

// True when a radio with these bytes is of the program's kind, band and step.
bool same_kind_of_radio(const uint8_t (&radio)[std::size(MODEL_CHECK_ADDRESSES)]) {
    const uint8_t model = radio[0], step_factor = radio[1], mode_and_range = radio[2];
    const uint8_t step_flag = radio[3] == DIVIDER_6K25_HIGH && radio[4] == DIVIDER_6K25_LOW ? 0 : 1;
    return model == initial_data.model_byte && step_factor == initial_data.step_factor &&
           (mode_and_range & bytemap::FREQUENCY_RANGE.mask()) == initial_data.frequency_range &&
           step_flag == initial_data.channel_step;
}

// Family D sends 'A' position and the emergency settings byte by byte.
bool write_single_bytes() {
    const bytemap::Span s = bytemap::FAMILY_D_SINGLE_BYTES;
    for (int a = s.offset; a < s.end(); ++a)
        if (link_write_byte(static_cast<uint16_t>(a), radio_image[a]) != 0) return false;
    return true;
}

bool image_looks_programmed() {
    for (int offset : READ_CHECK_OFFSETS)
        if (radio_image[offset] == 0xFF) return false;
    return true;
}

// Family D: data whose kind byte is not 1 came from another radio family;
// true when the user still wants them.
bool accept_data_kind() {
    if (radio_image[bytemap::DATA_KIND.offset] == 1) return true;
    return ask_warning_question(WARNING_OTHER_FAMILY_DATA) == CONFIRM_YES;
}

// PROGRAM RADIO's part on the line: 0 done, else the message to show.
int send_program(int mode) {
    if (mode != 0) return transfer_message(write_image(mode), MSG_EEPROM_WRITE_ERROR);
    uint8_t radio[std::size(MODEL_CHECK_ADDRESSES)] = {};
    if (!read_model_bytes(radio)) return MSG_EEPROM_WRITE_ERROR;
    if (!same_kind_of_radio(radio)) return MSG_MODEL_TYPE_UNMATCH;
    if constexpr (family::IS_D) {
        if (!write_single_bytes()) return MSG_EEPROM_WRITE_ERROR;
    }
    return transfer_message(write_image(0), MSG_EEPROM_WRITE_ERROR);
}

}  // namespace

int program_radio(int mode) {
    draw_operation_screen("PROGRAM RADIO", true, true);
    if (mode == 0 && group_count == 0) {
        show_group_summary();  // "NO GROUP AVAILABLE": nothing to send
        return 0;
    }
    if (!confirmed()) return 1;
    show_activity(34, 11, "DATA WRITING !!");

    // The image holds the encoded program from here on, even if the radio
    // refuses it below.
    encode_image();
    open_port_afresh();
    const int message = send_program(mode);
    give_port_back();
    return message != 0 ? fail_with(message) : 0;
}

int read_radio() {
    draw_operation_screen("READ RADIO", false, true);
    if (!confirmed()) return 1;
    show_activity(34, 11, "DATA READING !!");

    // The program in memory stays as it was unless the radio's data are
    // read, checked and accepted: the image keeps bytes no codec owns, and a
    // mixture of two radios' images must never be sent to a radio.
    static uint8_t previous[IMAGE_SIZE];
    std::memcpy(previous, radio_image, sizeof previous);
    auto keep_previous = [] { std::memcpy(radio_image, previous, sizeof previous); };

    open_port_afresh();
    const int message = transfer_message(read_image(), MSG_EEPROM_READ_ERROR);
    give_port_back();
    if (message != 0) {
        keep_previous();
        return fail_with(message);
    }
    if (!image_looks_programmed()) {
        keep_previous();
        return fail_with(MSG_EEPROM_READ_DATA_ERROR);
    }
    if constexpr (family::IS_D) {
        if (!accept_data_kind()) {
            keep_previous();
            return -1;
        }
    }
    decode_image();
    return 0;
}

bool confirm_erase_program() {
    draw_operation_screen("ERASE PROGRAM", true, false);
    if (ask_confirm_until_answered() != CONFIRM_YES) return false;
    show_activity(35, 8, "ROM DATA ERASING !!");
    platform::delay_ms(ERASING_NOTE_MS);  // shown first, and left up to be read
    return true;
}
