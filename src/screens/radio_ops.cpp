#include "screens/radio_ops.hpp"

#include <cstdio>
#include <cstring>

#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "link/radio_steps.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "screens/configuration.hpp"

namespace {

constexpr const char* KEY_HELP_BACK = "Esc = Back To Main Menu";
constexpr int REASON_WIDTH = 79;  // columns 2 to 80 of the prompt row
// How long "ROM DATA ERASING !!" stands before the main menu draws over it.
constexpr uint32_t ERASING_NOTE_MS = 500;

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

// The catalogue message for how an operation on the radio ended; 0 for done.
int outcome_message(RadioOutcome outcome) {
    switch (outcome) {
    case RadioOutcome::done: return 0;
    case RadioOutcome::read_error: return MSG_EEPROM_READ_ERROR;
    case RadioOutcome::read_data_error: return MSG_EEPROM_READ_DATA_ERROR;
    case RadioOutcome::model_unmatch: return MSG_MODEL_TYPE_UNMATCH;
    case RadioOutcome::verify_error: return MSG_VERIFY_ERROR;
    case RadioOutcome::write_error:
    case RadioOutcome::stopped: break;
    }
    return MSG_EEPROM_WRITE_ERROR;
}

// Data whose kind byte is not 1 came from a radio of the other family: a
// family that checks it takes them only when the user still wants them.
bool accept_data_kind(const uint8_t (&image)[IMAGE_SIZE]) {
    if (!family::THIS_FAMILY.checks_data_kind || is_family_d_data(image)) return true;
    return ask_warning_question(WARNING_OTHER_FAMILY_DATA) == CONFIRM_YES;
}

// PROGRAM RADIO's part on the line, through the programmers' port.
RadioOutcome send_program(int mode) {
    const RadioProcedures port{
        .family = &program_family(),
        .read_byte = link_read_byte,
        .write_byte = link_write_byte,
        .write_image = [](int m) { return write_image(m); },
    };
    return ::send_program(port, radio_image, initial_data, mode);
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
    const int message = outcome_message(send_program(mode));
    give_port_back();
    return message != 0 ? fail_with(message) : 0;
}

int read_radio() {
    draw_operation_screen("READ RADIO", false, true);
    if (!confirmed()) return 1;
    show_activity(34, 11, "DATA READING !!");

    // The radio's data go to an image of their own: the program in memory
    // (the image, with the bytes no codec owns, and the model) changes only
    // once they are read, checked and accepted, so that a refusal leaves it
    // whole and no mixture of two radios' images is ever sent to a radio.
    uint8_t read[IMAGE_SIZE];
    open_port_afresh();
    const int message = outcome_message(block_transfer_outcome(read_image(read), RadioOutcome::read_error));
    give_port_back();
    if (message != 0) return fail_with(message);
    if (!image_looks_programmed(read)) return fail_with(MSG_EEPROM_READ_DATA_ERROR);
    if (!accept_data_kind(read)) return -1;
    std::memcpy(radio_image, read, sizeof read);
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
