// EDIT PROGRAM page 2: DTMF timing, and by family the TX tone and emergency
// settings (D) or the end-of-TX tones per group and the ten ID memories (A).
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "image/setting_texts.hpp"

using namespace page_fields;
namespace st = setting_texts;

namespace {

constexpr int LEFT_LABEL = 3, LEFT_VALUE = 25;
constexpr int HOLD_ROW = 7;
constexpr int MEMORY_LABEL = 39, MEMORY_FORMAT_COL = 61, MEMORY_CODE_COL = 64, MEMORY_FIRST_ROW = 5;
constexpr int EMERGENCY_LABEL = 40, EMERGENCY_VALUE = 71;
constexpr int HOLD_MAX = setting_rules::MAX_HOLD_TIME;

constexpr int SELCALL_CODE_LEN = 8;
constexpr int DTMF_CODE_LEN = sizeof(IdMemory::code);
constexpr uint8_t FORMAT_SELCALL = 0;

constexpr auto& FORMAT_CHOICES = st::ID_FORMAT_CHOICES;

// The hold-time minimum of the stored speed; a speed beyond the table (only
// from an image written elsewhere) takes the largest minimum.
int min_hold() { return setting_rules::min_hold_time(dtmf_data.dtmf_speed); }

using st::show_times_50;

// The hold time is edited as the part above the speed's minimum.
int load_hold() { return dtmf_data.dtmf_hold_time - min_hold(); }
void store_hold(int w) { dtmf_data.dtmf_hold_time = static_cast<uint8_t>(min_hold() + w); }

int edit_hold_time(const Field& f);
void dtmf_speed_changed(int before, int after);

constexpr Field DTMF_SPEED = book_field(setting_book::DTMF_SPEED, {.label_col = LEFT_LABEL, .row = 5,
                           .value_col = LEFT_VALUE, .prompt = PROMPT_DTMF_SPEED,
                           .ref = [] { return &dtmf_data.dtmf_speed; },
                           .follow_up = dtmf_speed_changed});
constexpr Field FIRST_TONE_DELAY = book_field(setting_book::FIRST_TONE_DELAY, {.label_col = LEFT_LABEL, .row = 6,
                                 .value_col = LEFT_VALUE, .prompt = PROMPT_FIRST_TONE_DELAY,
                                 .ref = [] { return &dtmf_data.dtmf_first_tone_delay; },
                                 .blank = 4});
constexpr Field HOLD_TIME{.label = st::LABEL_HOLD_TIME, .label_col = LEFT_LABEL, .row = HOLD_ROW,
                          .value_col = LEFT_VALUE, .load = load_hold, .store = store_hold,
                          .format = show_times_50, .blank = 4, .edit = edit_hold_time};

// After a new speed (or the same one again) the hold time starts from the
// radio's usual value for it: 2000 ms, or 1500 ms at the two slowest speeds.
void dtmf_speed_changed(int, int speed) {
    dtmf_data.dtmf_hold_time = static_cast<uint8_t>(setting_rules::usual_hold_time(speed));
    if constexpr (family::IS_A) show_field_value(HOLD_TIME);
}

int edit_hold_time(const Field& f) {
    const int minimum = min_hold();
    if (dtmf_data.dtmf_hold_time < minimum) {
        dtmf_data.dtmf_hold_time = static_cast<uint8_t>(minimum);
        show_field_value(f);
    }
    select_attr(attr_normal);
    print_at(2, PROMPT_ROW, "Input DTMF Hold Time");
    print_atf(22, PROMPT_ROW, "(0-%d)msec", (HOLD_MAX - minimum) * 50);
    return edit_value(f, {.kind = Step::range, .lo = 0, .hi = HOLD_MAX - minimum}, true);
}

// ---- family D ----

namespace d {
enum : int { SPEED, DELAY, TX_TONE, BEEP, TIMER };
constexpr Field with_right(Field f, int right) { f.right = right; return f; }
constexpr Field FIELDS[] = {
    with_right(DTMF_SPEED, BEEP),
    with_right(FIRST_TONE_DELAY, TIMER),
    book_field(setting_book::TX_TONE_ENABLE, {.label_col = LEFT_LABEL, .row = 10, .value_col = LEFT_VALUE,
     .prompt = PROMPT_END_OF_TX_TONE, .ref = [] { return &common_data.tx_tone_enable[0]; }, .right = TIMER}),
    book_field(setting_book::EMERGENCY_BEEP, {.label_col = EMERGENCY_LABEL, .row = 5,
     .value_col = EMERGENCY_VALUE, .prompt = PROMPT_EMERGENCY_BEEP,
     .ref = [] { return &common_data.emergency_beep; }, .left = SPEED}),
    book_field(setting_book::EMERGENCY_TIMER,
               {.label_col = EMERGENCY_LABEL, .row = 6, .value_col = EMERGENCY_VALUE, .prompt = PROMPT_EMERGENCY_TIMER,
                .ref = [] { return &common_data.emergency_switch_timer; }, .blank = 4,
                .left = DELAY}),
};
static_assert(std::size(FIELDS) == TIMER + 1);
}  // namespace d

// ---- family A ----

namespace a {

enum : int { SPEED, DELAY, HOLD, GROUP_1, MEMORY_1 = GROUP_1 + 8, MEMORY_0 = MEMORY_1 + 9 };

// MEMORY 1 to 9 are entries 1 to 9, shown first; MEMORY 0 (entry 0) is last.
constexpr int memory_entry(int position) { return (position + 1) % ID_MEMORY_COUNT; }
constexpr int memory_row(int entry) { return MEMORY_FIRST_ROW + (entry + ID_MEMORY_COUNT - 1) % ID_MEMORY_COUNT; }

void show_code(int entry) {
    char text[DTMF_CODE_LEN + 1] = {};
    std::memcpy(text, dtmf_data.id_memory[entry].code, DTMF_CODE_LEN);
    select_attr(attr_normal);
    print_at(MEMORY_CODE_COL, memory_row(entry), "                ");
    print_at(MEMORY_CODE_COL, memory_row(entry), text);
}

// Length of the code in the entered text: a blank (or the end of the old text)
// ends it; -1 when the text holds a character the format does not have.
int code_length(const char* text, int len, bool selcall) { return setting_rules::id_memory_code_length(text, len, selcall); }

void enter_code(int entry) {
    IdMemory& memory = dtmf_data.id_memory[entry];
    const bool selcall = memory.code_format == FORMAT_SELCALL;
    const int len = selcall ? SELCALL_CODE_LEN : DTMF_CODE_LEN;
    const char no_tone = selcall ? 'F' : 'A';
    char text[DTMF_CODE_LEN + 1] = {};
    std::memcpy(text, memory.code, len);
    show_prompt(selcall ? PROMPT_SELCALL_ID_CODE : PROMPT_DTMF_ID_CODE);
    for (;;) {
        select_attr(attr_select);
        int rc = edit_text_field(0, ENTRY_ROW, ENTRY_COL, len, 1, text);
        if (rc == EDIT_CANCELLED) break;
        if (rc != EDIT_ACCEPTED || text[0] == no_tone) continue;
        int n = code_length(text, len, selcall);
        if (n < 0) {
            show_message(MSG_INPUT_ERROR);
            continue;
        }
        std::memset(memory.code, 0, sizeof memory.code);
        std::memcpy(memory.code, text, n);
        show_code(entry);
        break;
    }
    show_prompt(PROMPT_CLEAR);
}

template <int Entry>
uint8_t* memory_format() { return &dtmf_data.id_memory[Entry].code_format; }

// The format first, then the code for that format.
template <int Entry>
int edit_memory(const Field& f) {
    if (edit_value(f) != FIELD_STORED) return FIELD_CANCELLED;
    enter_code(Entry);
    return FIELD_STORED;
}

template <int G>
uint8_t* end_of_tx_tone() { return &common_data.end_of_tx_tone[G]; }

using st::MEMORY_LABELS;

// GROUP 1 to 5 jump to MEMORY 6, 7, 8, 9, 0; GROUP 6 to 8 to MEMORY 0.
constexpr int group_right(int g) { return g < 5 ? MEMORY_1 + 5 + g : MEMORY_0; }
// MEMORY 1 to 3 jump to the DTMF rows, 4 to the hold time, 5 and 6 to GROUP 1, then on.
constexpr int memory_left(int position) {
    if (position < 3) return SPEED + position;
    if (position == 3) return HOLD;
    return GROUP_1 + (position < 5 ? 0 : position - 5);
}

template <int G>
constexpr Field group_field() {
    return book_field(setting_book::END_OF_TX_TONE[G],
                      {.label_col = LEFT_LABEL, .row = 10 + G, .value_col = LEFT_VALUE, .prompt = PROMPT_END_OF_TX_TONE,
                       .ref = end_of_tx_tone<G>, .right = group_right(G)});
}

template <int Position>
constexpr Field memory_field() {
    constexpr int entry = memory_entry(Position);
    return {.label = MEMORY_LABELS[entry], .label_col = MEMORY_LABEL, .row = memory_row(entry),
            .value_col = MEMORY_FORMAT_COL, .prompt = PROMPT_CODE_FORMAT, .ref = memory_format<entry>,
            .choices = FORMAT_CHOICES, .step = TWO_CHOICE, .edit = edit_memory<entry>,
            .left = memory_left(Position)};
}

constexpr Field with_right(Field f, int right) { f.right = right; return f; }

template <size_t... G, size_t... M>
constexpr auto make_fields(std::index_sequence<G...>, std::index_sequence<M...>) {
    return std::array<Field, 3 + sizeof...(G) + sizeof...(M)>{
        with_right(DTMF_SPEED, MEMORY_1), with_right(FIRST_TONE_DELAY, MEMORY_1 + 1),
        with_right(HOLD_TIME, MEMORY_1 + 2), group_field<G>()..., memory_field<M>()...};
}
constexpr auto FIELDS = make_fields(std::make_index_sequence<8>{}, std::make_index_sequence<ID_MEMORY_COUNT>{});
static_assert(FIELDS.size() == MEMORY_0 + 1);

}  // namespace a

constexpr std::span<const Field> FIELDS = family::IS_D ? std::span<const Field>(d::FIELDS)
                                                       : std::span<const Field>(a::FIELDS);

void draw_page2() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("EDIT PROGRAM");
    draw_page_number(2);
    draw_memory_line();
    select_attr(ATTR_HEADING);
    print_at(1, 4, "< DTMF DATA >");
    print_at(1, 9, "< END OF TX TONE >");
    print_at(37, 4, family::IS_D ? "< EMERGENCY >" : "< ID MEMORY >");
    draw_labels(FIELDS);
    draw_key_help("Esc = Back To Main Menu  , Page Down = Next Page  ,  Page Up = Previous Page");
    show_memory_left(0);
    draw_values(FIELDS);
    if constexpr (family::IS_A)
        for (int entry = 0; entry < ID_MEMORY_COUNT; ++entry) a::show_code(entry);
}

}  // namespace

std::span<const Field> page2_fields() { return FIELDS; }

int edit_page_2() {
    Page page{.fields = FIELDS, .draw = draw_page2, .next_page = edit_page_3};
    return run_page(page);
}
