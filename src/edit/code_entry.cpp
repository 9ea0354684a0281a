/*
 * Shows and edits the eight codes of a selcall menu directly in the model's selcall_menus. An edit
 * looks up the code's row in FIELDS, asks for the SELCALL or DTMF format if the code is long, then
 * takes the digits in a local buffer until setting_rules accepts them. Accepted digits are stored
 * NUL-padded and redrawn on the page, and settings that depend on a now empty code are switched
 * off afterwards. Those last steps read the stored code, so they must run after the store.
 */
#include "edit/code_entry.hpp"

#include <cstring>

#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/hex.hpp"
#include "image/model.hpp"
#include "image/setting_rules.hpp"

namespace {

constexpr int FORMAT_COL = 26;       // "S"/"D" of a long code, digits of a short one
constexpr int LONG_DIGITS_COL = 28;  // digits of a long code
constexpr int SHORT_LEN = 8;
constexpr int LONG_LEN = 16;
constexpr int SELCALL_DIGITS = 8;    // a SELCALL code never has more

// These two are the values held in LongCode::code_format. The display and the format choice treat
// a stored value other than 1 as SELCALL.
constexpr uint8_t FORMAT_SELCALL = 0;
constexpr uint8_t FORMAT_DTMF = 1;

// Page places touched by the follow-ups.
constexpr int AUTO_IDENT_FORMAT_ROW = 14;
// Rows of settings that belong to other fields of the same page. They are rewritten from here when
// an emptied code forces them to OFF.
constexpr int AUTOCALL_REPEAT_ROW = 17;
constexpr int AUTO_IDENT_AFTER_TX_ROW = 18;
constexpr int RIGHT_OF_LABEL_COL = 32;

// Ties a code to its page row, its storage size and its prompts. is_long has to agree with
// long_code(): a code long there but short here would have just 8 of its 16 characters shown and
// cleared.
struct CodeField {
    SelcallCode code;
    int row;
    bool is_long;
    int selcall_prompt;
    int dtmf_prompt;  // long codes only
};

// Must stay in the order of SelcallCode, because field_of() uses the enum value as the index and
// does not search by the code member.
constexpr CodeField FIELDS[SELCALL_CODE_COUNT] = {
    {SelcallCode::rx_id_number, 6, false, PROMPT_RX_ID_NUMBER, 0},
    {SelcallCode::tx_id_number, 7, true, PROMPT_TX_ID_NUMBER, PROMPT_DTMF_TX_ID_NUMBER},
    {SelcallCode::rx_reset_code, 8, false, PROMPT_RX_RESET_CODE, 0},
    {SelcallCode::ack_to_reset_code, 9, false, PROMPT_ACK_TO_RESET_CODE, 0},
    {SelcallCode::ack_to_call_code, 10, false, PROMPT_ACK_TO_CALL_CODE, 0},
    {SelcallCode::repeater_access_code, 11, true, PROMPT_REPEATER_ACCESS_CODE, PROMPT_DTMF_REPEATER_ACCESS_CODE},
    {SelcallCode::automatic_id_code, 12, true, PROMPT_AUTOMATIC_ID_CODE, PROMPT_DTMF_AUTOMATIC_ID_CODE},
    {SelcallCode::emergency_code, 13, true, PROMPT_EMERGENCY_CODE, PROMPT_DTMF_EMERGENCY_CODE},
};

// The modulo keeps a value outside the enum inside the table, so 9 would give entry 1. Callers go
// on with the entry's own code member, which keeps the row and the model field in step.
const CodeField& field_of(SelcallCode code) { return FIELDS[static_cast<int>(code) % SELCALL_CODE_COUNT]; }

int stored_len(const CodeField& f) { return f.is_long ? LONG_LEN : SHORT_LEN; }

// Looking at the first character is enough because store_code() zeros the whole field before
// copying, so a code of length 0 starts with NUL.
bool code_is_empty(const char* chars) { return chars[0] == 0; }

// A stored code can end early at a NUL, and printing it would leave the tail of a longer old code
// on the screen. The full width is therefore blanked first: after 16 digits are replaced by 5, the
// last 11 columns come out as spaces.
void show_code_digits(const CodeField& f, const char* chars) {
    const int len = stored_len(f);
    const int col = f.is_long ? LONG_DIGITS_COL : FORMAT_COL;
    char text[LONG_LEN + 1] = {};
    std::memset(text, ' ', len);
    print_at(col, f.row, text);
    std::memcpy(text, chars, len);
    text[len] = 0;
    print_at(col, f.row, text);
}

void show_format(const CodeField& f, uint8_t format) {
    print_at(FORMAT_COL, f.row, format == FORMAT_DTMF ? "D" : "S");
}

// Stores the first `n` characters of `buf` as the code, the rest zeros.
void store_code(const CodeField& f, char* chars, const char* buf, int n) {
    // Clears the full stored size, not just n characters, so that nothing of a longer code
    // survives. A 12-digit DTMF code replaced by 5 SELCALL digits leaves 11 NULs. n must not
    // exceed the stored size.
    std::memset(chars, 0, stored_len(f));
    std::memcpy(chars, buf, n);
}

// ok ends the entry loop, silent_retry opens the field again without a word, and error shows the
// input error message before the next try.
enum class Check { ok, silent_retry, error };

setting_rules::CodeKind kind_of(SelcallCode code) { return static_cast<setting_rules::CodeKind>(code); }
// kind_of() is a plain cast, so both enums need the same numbering. These checks stop the build if
// the last code or the TX ID moves in one of them.
static_assert(static_cast<int>(setting_rules::CodeKind::emergency_code) == static_cast<int>(SelcallCode::emergency_code));
static_assert(static_cast<int>(setting_rules::CodeKind::tx_id_number) == static_cast<int>(SelcallCode::tx_id_number));

// The entry's answer to a rule: a first digit of NO TONE is ignored silently.
Check check_of(setting_rules::Rule r, int length) {
    if (r != setting_rules::Rule::ok) return Check::error;  // length is not set then
    // A rule can return ok and still give a negative length; that is how the ignored first digit
    // is reported.
    return length < 0 ? Check::silent_retry : Check::ok;
}

// Checks the SELCALL digits typed for a field; on ok `*length` is the text's
// length (a blank ends it).
Check check_selcall_digits(const CodeField& f, const char* buf, int* length) {
    const setting_rules::Rule r = setting_rules::selcall_code_check(kind_of(f.code), buf, common_data.group_tone, length);
    return check_of(r, *length);
}

Check check_dtmf_digits(const char* buf, int* length) {
    const setting_rules::Rule r = setting_rules::dtmf_code_check(buf, length);
    return check_of(r, *length);
}

// The marks the encoder needs to place the status and variable digits.
void set_marks(SelcallMenu& m, SelcallCode code, const char* text, int n) {
    setting_rules::set_code_marks(m, kind_of(code), text, n);
}

// An acknowledgement is needed to repeat an autocall.
void after_store(SelcallMenu& m, SelcallCode code) {
    // Reads the code as stored, so the caller must have run store_code() already. The page is
    // touched just when the repeat was really on.
    if (code == SelcallCode::ack_to_call_code && code_is_empty(m.ack_to_call_code) && m.autocall_repeat_enable == 1) {
        m.autocall_repeat_enable = 0;
        print_at(RIGHT_OF_LABEL_COL, AUTOCALL_REPEAT_ROW, "OFF");
    }
}

// Settings that cannot stand without an automatic ID or an emergency code.
void after_format_choice(int menu, SelcallCode code) {
    SelcallMenu& m = selcall_menus[menu];
    if (code == SelcallCode::automatic_id_code && code_is_empty(m.automatic_id_code.code)) {
        m.auto_ident_format = 0;
        m.auto_ident_after_tx_call = 0;
        // The trailing blanks overwrite a longer value that may have stood here.
        print_at(FORMAT_COL, AUTO_IDENT_FORMAT_ROW, "OFF             ");
        print_at(RIGHT_OF_LABEL_COL, AUTO_IDENT_AFTER_TX_ROW, "OFF");
    }
    if (code == SelcallCode::emergency_code && code_is_empty(m.emergency_code.code)) {
        // Both loops stop at the stored count or at the array size, whichever is smaller, so a
        // count too large for the arrays cannot lead past their end.
        for (int g = 0; g < group_count && g < GROUP_RECORDS; ++g) {
            GroupRecord& group = groups[g];
            for (int c = 0; c < group.channel_count && c < CHANNELS_PER_GROUP; ++c) {
                ChannelRecord& ch = group.channels[c];
                // Other channels keep their emergency flag: they use another menu, whose emergency
                // code is still there, or have selcall off. The group's own emergency channel goes
                // together with the flag, so it does not name a channel that lost it.
                if (ch.selcall_enable == 1 && ch.selcall_menu_number == menu && ch.emergency_channel_flag == 1) {
                    ch.emergency_channel_flag = 0;
                    group.emergency_channel = NOT_SET;
                }
            }
        }
    }
}

// Works on a copy, so Esc leaves the stored code and its marks as they were. For a long code that
// held DTMF digits, the first 8 characters are offered as the starting text.
void selcall_digit_entry(int menu, const CodeField& f) {
    SelcallMenu& m = selcall_menus[menu];
    char* chars = code_chars(m, f.code);
    char buf[LONG_LEN + 1] = {};
    std::memcpy(buf, chars, SELCALL_DIGITS);
    show_prompt(f.selcall_prompt);
    // Starts at 0 because check_of() is handed the length even when the rule failed and did not
    // set it.
    int n = 0;
    for (;;) {
        select_attr(attr_select);
        if (edit_text_field(0, ANSWER_ROW, ANSWER_COL, SELCALL_DIGITS, 1, buf) == EDIT_CANCELLED) {
            show_prompt(PROMPT_CLEAR);
            return;
        }
        Check c = check_selcall_digits(f, buf, &n);
        if (c == Check::ok) break;
        if (c == Check::error) show_message(MSG_INPUT_ERROR);
    }
    set_marks(m, f.code, buf, n);
    select_attr(attr_normal);
    store_code(f, chars, buf, n);
    show_code_digits(f, chars);
    after_store(m, f.code);
    show_prompt(PROMPT_CLEAR);
}

// The DTMF counterpart, with room for all 16 characters. It has no after_store() step, since that
// concerns the acknowledgement code, which is short and does not come this way.
void dtmf_digit_entry(int menu, const CodeField& f) {
    char* chars = code_chars(selcall_menus[menu], f.code);
    char buf[LONG_LEN + 1] = {};
    std::memcpy(buf, chars, LONG_LEN);
    show_prompt(f.dtmf_prompt);
    int n = 0;
    for (;;) {
        select_attr(attr_select);
        if (edit_text_field(0, ANSWER_ROW, ANSWER_COL, LONG_LEN, 1, buf) == EDIT_CANCELLED) {
            show_prompt(PROMPT_CLEAR);
            return;
        }
        Check c = check_dtmf_digits(buf, &n);
        if (c == Check::ok) break;
        if (c == Check::error) show_message(MSG_INPUT_ERROR);
    }
    select_attr(attr_normal);
    // What follows a blank is dropped, as for SELCALL codes: the encoder
    // would turn a stored blank into a tone digit.
    store_code(f, chars, buf, n);
    show_code_digits(f, chars);
    show_prompt(PROMPT_CLEAR);
}

// The SELCALL/DTMF choice of a long code; false when left with Esc.
bool choose_format(const CodeField& f, LongCode& lc) {
    uint8_t choice = lc.code_format == FORMAT_DTMF ? FORMAT_DTMF : FORMAT_SELCALL;
    show_prompt(PROMPT_CODE_FORMAT);
    for (;;) {
        select_attr(attr_select);
        print_at(ANSWER_COL, ANSWER_ROW, choice == FORMAT_DTMF ? "D" : "S");
        KeyWord k = read_key();
        if (k == KEY_LEFT) choice = FORMAT_SELCALL;
        else if (k == KEY_RIGHT) choice = FORMAT_DTMF;
        else if (k == KEY_ESC) {
            show_prompt(PROMPT_CLEAR);
            return false;
        } else if (k == KEY_ENTER) break;
    }
    select_attr(attr_normal);
    // Stored before the digits are asked for, because edit_selcall_code() reads it next to pick
    // the digit entry.
    lc.code_format = choice;
    show_format(f, choice);
    show_prompt(PROMPT_CLEAR);
    return true;
}

}  // namespace

// The model's characters of a code (8 or 16 of them, NUL-padded).
char* code_chars(SelcallMenu& m, SelcallCode code) {
    switch (code) {
    case SelcallCode::rx_id_number: return m.rx_id_number;
    case SelcallCode::tx_id_number: return m.tx_id_number.code;
    case SelcallCode::rx_reset_code: return m.rx_reset_code;
    case SelcallCode::ack_to_reset_code: return m.ack_to_reset_code;
    case SelcallCode::ack_to_call_code: return m.ack_to_call_code;
    case SelcallCode::repeater_access_code: return m.repeater_access_code.code;
    case SelcallCode::automatic_id_code: return m.automatic_id_code.code;
    case SelcallCode::emergency_code: return m.emergency_code.code;
    }
    // Reached just by a value outside the enum.
    return m.rx_id_number;
}

// The null result is what tells the callers that a code is short and has no format to show or
// choose.
LongCode* long_code(SelcallMenu& m, SelcallCode code) {
    switch (code) {
    case SelcallCode::tx_id_number: return &m.tx_id_number;
    case SelcallCode::repeater_access_code: return &m.repeater_access_code;
    case SelcallCode::automatic_id_code: return &m.automatic_id_code;
    case SelcallCode::emergency_code: return &m.emergency_code;
    default: return nullptr;
    }
}

int selcall_code_row(SelcallCode code) { return field_of(code).row; }

void show_selcall_code(int menu, SelcallCode code) {
    if (menu < 0 || menu >= MAX_SELCALL_MENUS) return;
    const CodeField& f = field_of(code);
    SelcallMenu& m = selcall_menus[menu];
    if (LongCode* lc = long_code(m, f.code)) show_format(f, lc->code_format);
    show_code_digits(f, code_chars(m, f.code));
}

void edit_selcall_code(int menu, SelcallCode code) {
    if (menu < 0 || menu >= MAX_SELCALL_MENUS) return;
    const CodeField& f = field_of(code);
    LongCode* lc = long_code(selcall_menus[menu], f.code);
    if (lc == nullptr) {
        selcall_digit_entry(menu, f);
        return;
    }
    if (!choose_format(f, *lc)) return;
    if (lc->code_format == FORMAT_DTMF)
        dtmf_digit_entry(menu, f);
    else
        selcall_digit_entry(menu, f);
    // Runs even when the digits were left with Esc. It goes by what is stored, so an automatic ID
    // or emergency code that was already empty also has its dependent settings cleared.
    after_format_choice(menu, f.code);
}
