// The shared machinery of the edit pages: a page declares its fields as data
// and one cursor loop and one field editor drive them.
//
// Declaring a page
//   A page is an array of `Field`s in cursor order (Up/Down walk the array) and
//   a `Page` that names the array, the function drawing the whole page and the
//   page-chain behaviour. Each `Field` tells:
//     - where it sits: `label` at (`label_col`, `row`), its value at
//       (`value_col`, `row`); value_col 0 means the page shows no value;
//     - what it edits: `ref` returns the model byte; a computed value uses
//       `load`/`store` instead (both given, `ref` left null);
//     - how it shows: `choices` (one text per value) or `format` (a function
//       writing the text), after `blank` blanks when blank > 0;
//     - how Left/Right step it: `step` (see `Step` below);
//     - `prompt`: the catalogue prompt its editor shows on row 23;
//     - `accept`: runs on Enter before storing; false refuses (it shows its own
//       message) and the editor keeps reading keys;
//     - `follow_up`: runs after storing and showing, with the value before the
//       editor opened and the value stored;
//     - `edit`: a custom editor run on Enter instead of the common one (code
//       entry with edit_text_field, frequencies with edit_decimal_field,
//       read-only fields, editors with a composed prompt ...); it can reuse
//       `edit_value` for its stepping part;
//     - `hidden`: while it returns true the field is neither drawn nor reached
//       by the cursor;
//     - `left`, `right`: the index of the field Left/Right jump to, NO_JUMP for
//       none.
//   Designated initializers keep the declarations short; they must follow the
//   member order below.
//
// Cursor tables
//   Up/Down go to the previous/next field that is not hidden, and stay when
//   there is none. Left/Right go to the field's jump target; a hidden target
//   falls back to the nearest shown field before it (so a jump into hidden
//   rows lands on the field that hides them), and a jump that lands on the
//   current field does nothing. A page whose movement depends on more than this
//   (the channel page) gives `Page::move`, which replaces the default.
//
// Choosing a field's editor
//   Step::two_choice   Left gives 0, Right gives 1, no wrap.
//   Step::range        lo..hi, Left/Right step by one and wrap at both ends.
//   Step::range_or_off OFF (the value `off`), lo..hi: Right goes OFF, lo, ...,
//                      hi, OFF; Left the reverse.
//   Step::cycle        over `list` in its order, wrapping.
//   Step::cycle_by_one as cycle, but from a value not in the list Left/Right
//                      step by one between 0 and the list's largest value.
//   Step::none         the common editor is not used (`edit` is given).
//   Any value outside the field's range (an image written elsewhere) is shown
//   by the same formula and the first step brings it back into range; choice
//   tables are never indexed outside their entries (such a value shows as its
//   number).
#pragma once
#include <cstdint>
#include <span>

#include "frame/kit.hpp"
#include "image/setting_rules.hpp"
#include "image/setting_texts.hpp"
#include "platform/keys.hpp"

namespace page_fields {

inline constexpr int NO_JUMP = -1;
// Results of run_page, as the page chain passes them on.
inline constexpr int PAGE_BACK_TO_MENU = 1;  // Esc
inline constexpr int PAGE_PREVIOUS = 0;      // PgUp
// Results of a field editor.
inline constexpr int FIELD_STORED = 0;
inline constexpr int FIELD_CANCELLED = 1;

// Where the editors work: the working copy at column 10 of row 24.
inline constexpr int ENTRY_COL = ANSWER_COL;
inline constexpr int ENTRY_ROW = ANSWER_ROW;

// Longest value text a format function may write (without the NUL).
inline constexpr int VALUE_TEXT_MAX = setting_texts::VALUE_TEXT_MAX;

enum class Step : uint8_t { none, two_choice, range, range_or_off, cycle, cycle_by_one };

struct Stepper {
    Step kind = Step::none;
    int lo = 0;
    int hi = 0;
    int off = 0xFF;             // range_or_off: the value shown as OFF
    std::span<const int> list = {};  // cycle kinds, in stepping order
};
// The steppers of most fields: between two choices, and along lo..hi.
inline constexpr Stepper TWO_CHOICE{.kind = Step::two_choice};
constexpr Stepper range(int lo, int hi) { return {.kind = Step::range, .lo = lo, .hi = hi}; }

struct Field;
// Writes the text of value v into out (at least VALUE_TEXT_MAX + 1 bytes).
using FormatFn = setting_texts::FormatFn;

struct Field {
    const char* label = "";
    int label_col = 0;
    int row = 0;
    int value_col = 0;
    int prompt = 0;
    uint8_t* (*ref)() = nullptr;
    int (*load)() = nullptr;
    void (*store)(int v) = nullptr;
    std::span<const char* const> choices = {};
    FormatFn format = nullptr;
    int blank = 0;
    Stepper step = {};
    bool (*accept)(int copy) = nullptr;
    void (*follow_up)(int before, int after) = nullptr;
    int (*edit)(const Field& f) = nullptr;
    bool (*hidden)() = nullptr;
    int left = NO_JUMP;
    int right = NO_JUMP;
};

struct Page {
    std::span<const Field> fields;
    void (*draw)() = nullptr;             // clears and draws the whole page with its values
    int first = 0;                        // field the cursor starts on
    int (*next_page)() = nullptr;         // PgDn; null: PgDn is ignored
    bool pgup_returns = true;             // PgUp returns PAGE_PREVIOUS; false: ignored
    int (*move)(int current, KeyWord key) = nullptr;  // replaces the default movement
    // Keys the loop does not handle itself; returns KEEP_RUNNING or a page result.
    int (*on_key)(KeyWord key, int& current) = nullptr;
    // After a field's editor has run: the field the cursor goes to (an editor
    // that removes what the cursor stood on sends it elsewhere); null: it stays.
    int (*after_edit)(int current) = nullptr;
};
inline constexpr int KEEP_RUNNING = -100;

// The model value of a field (load, else *ref; 0 when it has neither).
int field_value(const Field& f);
// Stores v into the field's model place (store, else *ref).
void set_field_value(const Field& f, int v);
// The display text of value v, as the page and the editor show it.
void format_value(const Field& f, int v, char* out);
// Blanks the field's width at (x, y), and all of the value text shown there
// before when that was wider, then writes value v there, in the current attribute.
void show_value_at(const Field& f, int v, int x, int y);
// Shows the model value at the field's place on the page in attr_normal (nothing if value_col is 0).
void show_field_value(const Field& f);
bool is_hidden(const Field& f);
void draw_label(const Field& f, uint8_t attr);
// Labels, then values, of all shown fields, in attr_normal.
void draw_labels(std::span<const Field> fields);
void draw_values(std::span<const Field> fields);

// The value after Left or Right (any other key: v unchanged).
int step_value(const Stepper& s, int v, KeyWord key);

// The common editor with the field's own stepper and prompt.
int edit_value(const Field& f);
// The common editor with another stepper; when prompt_shown the caller has put
// its own prompt on row 23 already.
int edit_value(const Field& f, const Stepper& s, bool prompt_shown);
// Enter on a field: its custom editor, or the common one.
int edit_field(const Field& f);

// Default cursor movement from field `current` for Up, Down, Left and Right.
int move_cursor(std::span<const Field> fields, int current, KeyWord key);

// Draws the page and runs its cursor loop until Esc (PAGE_BACK_TO_MENU), PgUp
// (PAGE_PREVIOUS) or an on_key result. PgDn calls next_page: its
// PAGE_BACK_TO_MENU is returned at once, anything else redraws the page and
// puts the cursor on `first`.
int run_page(const Page& page);

// The catalogue message of a refusal of the shared rules (0 for ok).
int rule_message(setting_rules::Rule r);
// Shows the refusal's message, if any; true when the rule lets the value stand.
bool accepted(setting_rules::Rule r);

// Message 24 for a field set in the initial program; a custom `edit`.
int edit_read_only(const Field& f);

}  // namespace page_fields
