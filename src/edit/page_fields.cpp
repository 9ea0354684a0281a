/*
 * Runs an edit page from its table of fields: run_page draws it, reads keys, moves the highlighted
 * label and opens the editor of the current field. The common editor steps a working copy on the
 * entry row and writes it to the model only on Enter. Page values and the working copy are both
 * printed through show_value_at, which keeps a small table of the texts on the screen so that a
 * shorter text covers a longer one. The refusals of the setting rules become message numbers here
 * as well.
 */
#include "edit/page_fields.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "platform/screen.hpp"

namespace page_fields {

int field_value(const Field& f) {
    if (f.load) return f.load();
    if (f.ref) return *f.ref();
    return 0;
}

// Without a store function the value is cut to the one byte that ref points to, so a field with
// values beyond 0 to 255 needs store.
void set_field_value(const Field& f, int v) {
    if (f.store)
        f.store(v);
    else if (f.ref)
        *f.ref() = static_cast<uint8_t>(v);
}

void format_value(const Field& f, int v, char* out) {
    // Emptied first, so that a format function that writes nothing leaves an empty text.
    out[0] = '\0';
    if (f.format) {
        f.format(v, out);
        // Limits the length of the text read back; the format function itself has to keep within
        // the buffer.
        out[VALUE_TEXT_MAX] = '\0';
        return;
    }
    if (!f.choices.empty()) {
        if (v >= 0 && static_cast<size_t>(v) < f.choices.size()) {
            std::snprintf(out, VALUE_TEXT_MAX + 1, "%s", f.choices[v]);
            return;
        }
        // Not one of the choices: show the number in the choices' width.
        int width = static_cast<int>(std::strlen(f.choices[0]));
        // Padding keeps the number as wide as the first choice: with a choice of 8 characters, 200
        // is followed by five blanks.
        std::snprintf(out, VALUE_TEXT_MAX + 1, "%-*d", width, v);
        return;
    }
    std::snprintf(out, VALUE_TEXT_MAX + 1, "%d", v);
}

namespace {

// The value texts shown on the screen, by place, so that the next value written
// at a place covers all of the one before it: a byte stored beyond its field's
// range can show wider than the field's blanks (a TX timeout code of 200 reads
// "3015", where the codes in range need at most three places). A text that the
// screen no longer shows at its place (the page was drawn again) is not blanked.
struct ShownText {
    int x, y;
    char text[VALUE_TEXT_MAX + 1];
};
// More places than any screen has values, the editor's working copy included.
constexpr int SHOWN_PLACES = 64;
ShownText g_shown[SHOWN_PLACES];
int g_shown_count = 0;

// The screen is compared with the remembered text itself, so a place that was drawn over or
// cleared no longer counts, without anyone having to report the redraw.
bool still_shown(const ShownText& s) {
    return platform::text_at(s.x, s.y, static_cast<int>(std::strlen(s.text))) == s.text;
}

// There is at most one entry for a place, because remember_shown overwrites the entry it finds.
ShownText* shown_at(int x, int y) {
    for (int i = 0; i < g_shown_count; ++i)
        if (g_shown[i].x == x && g_shown[i].y == y) return &g_shown[i];
    return nullptr;
}

// Places whose text has gone from the screen make room; failing that, all go.
void make_room_to_remember() {
    int kept = 0;
    // The kept entries are packed in place; kept never runs ahead of i, so no entry is overwritten
    // before it is looked at.
    for (int i = 0; i < g_shown_count; ++i)
        if (still_shown(g_shown[i])) g_shown[kept++] = g_shown[i];
    // If all the places are still in use, the table is emptied, because the caller needs a free
    // entry. The forgotten texts are then covered only by their field's own blanks.
    g_shown_count = kept < SHOWN_PLACES ? kept : 0;
}

// How many places the value shown at (x, y) takes; 0 when none is shown there.
int width_shown_at(int x, int y) {
    const ShownText* s = shown_at(x, y);
    return s && still_shown(*s) ? static_cast<int>(std::strlen(s->text)) : 0;
}

void remember_shown(int x, int y, const char* text) {
    ShownText* s = shown_at(x, y);
    if (!s) {
        if (g_shown_count == SHOWN_PLACES) make_room_to_remember();
        s = &g_shown[g_shown_count++];
        s->x = x;
        s->y = y;
    }
    std::snprintf(s->text, sizeof s->text, "%s", text);
}

void print_blanks(int x, int y, int n) {
    char blanks[VALUE_TEXT_MAX + 1];
    // The count may come from a field's declaration, so it is held to the size of the buffer.
    n = std::clamp(n, 0, VALUE_TEXT_MAX);
    std::memset(blanks, ' ', static_cast<size_t>(n));
    blanks[n] = '\0';
    print_at(x, y, blanks);
}

}  // namespace

void show_value_at(const Field& f, int v, int x, int y) {
    char text[VALUE_TEXT_MAX + 1];
    format_value(f, v, text);
    // The old width has to be measured before anything is printed, since it counts only while the
    // old text is still on the screen. With blank = 3 and "3015" shown, four places are cleared.
    const int width = std::max(f.blank, width_shown_at(x, y));
    if (width > 0) print_blanks(x, y, width);
    print_at(x, y, text);
    remember_shown(x, y, text);
}

void show_field_value(const Field& f) {
    if (f.value_col == 0) return;
    select_attr(attr_normal);
    show_value_at(f, field_value(f), f.value_col, f.row);
}

bool is_hidden(const Field& f) { return f.hidden && f.hidden(); }

void draw_label(const Field& f, uint8_t attr) {
    if (is_hidden(f) || f.label_col == 0) return;
    select_attr(attr);
    print_at(f.label_col, f.row, f.label);
}

void draw_labels(std::span<const Field> fields) {
    for (const Field& f : fields) draw_label(f, attr_normal);
}

void draw_values(std::span<const Field> fields) {
    for (const Field& f : fields)
        if (!is_hidden(f)) show_field_value(f);
}

namespace {

// Values outside lo..hi come back to an end: with 1..8, a stored 200 goes to 1 on Right and to 8
// on Left.
int step_range(const Stepper& s, int v, bool right) {
    if (right) return (v >= s.hi || v < s.lo) ? s.lo : v + 1;
    return (v <= s.lo || v > s.hi) ? s.hi : v - 1;
}

int step_range_or_off(const Stepper& s, int v, bool right) {
    if (right) {
        // off is tested before the limits, because it may lie outside them: with 0..9 and off =
        // 255, Right goes from 9 to 255 and then to 0. Tested later, 255 would count as above hi
        // and never leave OFF.
        if (v == s.off) return s.lo;
        if (v >= s.hi) return s.off;
        return v < s.lo ? s.lo : v + 1;
    }
    if (v == s.off) return s.hi;
    if (v <= s.lo) return s.off;
    return v > s.hi ? s.hi : v - 1;
}

// From a value not in the list: the nearest list value in the direction of the key.
int step_into_list(std::span<const int> list, int v, bool right) {
    bool found = false;
    int best = 0;
    // The list need not be sorted, so it is searched to the end. With 5, 10, 20 a value of 12 goes
    // to 20 on Right and 10 on Left; 25 has nothing above it and goes to the front on Right.
    for (int x : list) {
        if (right ? x > v : x < v) {
            if (!found || (right ? x < best : x > best)) best = x;
            found = true;
        }
    }
    if (found) return best;
    return right ? list.front() : list.back();
}

int step_cycle(const Stepper& s, int v, bool right, bool by_one) {
    std::span<const int> list = s.list;
    if (list.empty()) return v;
    const int n = static_cast<int>(list.size());
    // The first match gives the position, so a list should hold each value once. Adding n - 1
    // instead of subtracting 1 keeps the index from going negative at the first entry.
    for (int i = 0; i < n; ++i)
        if (list[i] == v) return list[right ? (i + 1) % n : (i + n - 1) % n];
    if (!by_one) return step_into_list(list, v, right);
    // With the list 0, 5, 10 a value of 7 steps to 8 or 6. Above the largest value, Left enters at
    // that value and Right at the front of the list.
    const int top = *std::max_element(list.begin(), list.end());
    if (right) return v < top && v >= 0 ? v + 1 : list.front();
    if (v > top) return top;
    return v > 0 ? v - 1 : list.back();
}

}  // namespace

int step_value(const Stepper& s, int v, KeyWord key) {
    if (key != KEY_LEFT && key != KEY_RIGHT) return v;
    const bool right = key == KEY_RIGHT;
    switch (s.kind) {
    // The old value plays no part, so an out-of-range byte becomes 0 or 1 at the first key.
    case Step::two_choice: return right ? 1 : 0;
    case Step::range: return step_range(s, v, right);
    case Step::range_or_off: return step_range_or_off(s, v, right);
    case Step::cycle: return step_cycle(s, v, right, false);
    case Step::cycle_by_one: return step_cycle(s, v, right, true);
    case Step::none: break;
    }
    return v;
}

// Until Enter is accepted only the copy changes, so Esc has nothing to undo in the model. Other
// keys are ignored.
int edit_value(const Field& f, const Stepper& s, bool prompt_shown) {
    const int before = field_value(f);
    int copy = before;
    if (!prompt_shown) show_prompt(f.prompt);
    select_attr(attr_select);
    show_value_at(f, copy, ENTRY_COL, ENTRY_ROW);
    for (;;) {
        KeyWord k = read_key();
        if (k == KEY_LEFT || k == KEY_RIGHT) {
            copy = step_value(s, copy, k);
            select_attr(attr_select);
            show_value_at(f, copy, ENTRY_COL, ENTRY_ROW);
        } else if (k == KEY_ENTER) {
            // After a refusal the copy is kept, so the user can step on from it or leave with Esc.
            if (f.accept && !f.accept(copy)) {
                select_attr(attr_select);
                continue;
            }
            select_attr(attr_normal);
            // The value is stored before it is shown, because show_field_value reads it back from
            // the model. follow_up comes after both, so it finds the new value in place when it
            // adjusts anything that depends on it.
            set_field_value(f, copy);
            show_field_value(f);
            if (f.follow_up) f.follow_up(before, copy);
            show_prompt(PROMPT_CLEAR);
            return FIELD_STORED;
        } else if (k == KEY_ESC) {
            show_prompt(PROMPT_CLEAR);
            return FIELD_CANCELLED;
        }
    }
}

int edit_value(const Field& f) { return edit_value(f, f.step, false); }

int edit_field(const Field& f) {
    // The custom editor is looked for first, since such a field may well have Step::none. A field
    // with neither does nothing on Enter.
    if (f.edit) return f.edit(f);
    if (f.step.kind == Step::none) return FIELD_CANCELLED;
    return edit_value(f);
}

int edit_read_only(const Field&) {
    if (show_message(MSG_SELECT_IN_INITIAL_PROGRAM) == KEY_ESC) show_prompt(PROMPT_CLEAR);
    return FIELD_CANCELLED;
}

namespace {

bool shown(std::span<const Field> fields, int i) {
    // The index is checked before the field is read, so callers may pass any number.
    return i >= 0 && static_cast<size_t>(i) < fields.size() && !is_hidden(fields[i]);
}

int jump(std::span<const Field> fields, int current, int target) {
    if (target == NO_JUMP || target < 0 || static_cast<size_t>(target) >= fields.size()) return current;
    while (target >= 0 && !shown(fields, target)) --target;
    // If neither the target nor any field before it is shown, the cursor stays where it is.
    return target < 0 ? current : target;
}

}  // namespace

int move_cursor(std::span<const Field> fields, int current, KeyWord key) {
    if (current < 0 || static_cast<size_t>(current) >= fields.size()) return current;
    const int n = static_cast<int>(fields.size());
    switch (key) {
    case KEY_UP:
        for (int i = current - 1; i >= 0; --i)
            if (shown(fields, i)) return i;
        return current;
    case KEY_DOWN:
        for (int i = current + 1; i < n; ++i)
            if (shown(fields, i)) return i;
        return current;
    case KEY_LEFT: return jump(fields, current, fields[current].left);
    case KEY_RIGHT: return jump(fields, current, fields[current].right);
    default: return current;
    }
}

int run_page(const Page& page) {
    const int n = static_cast<int>(page.fields.size());
    // Also guards a page without fields, where current is 0 but names no field.
    auto valid = [n](int i) { return i >= 0 && i < n; };
    int current = 0, previous = -1;
    auto enter = [&] {
        if (page.draw) page.draw();
        current = valid(page.first) ? page.first : 0;
        // After a full redraw no label is highlighted, so there is none to set back.
        previous = -1;
    };
    enter();
    for (;;) {
        if (valid(previous) && previous != current) draw_label(page.fields[previous], attr_normal);
        if (valid(current)) draw_label(page.fields[current], attr_select);
        KeyWord k = read_key();
        // Remembered before the key is handled: the next round sets this label back to normal, and
        // it is the place to return to when a page function gives an index outside the fields.
        previous = current;
        switch (k) {
        case KEY_ESC: return PAGE_BACK_TO_MENU;
        case KEY_PGUP:
            if (page.pgup_returns) return PAGE_PREVIOUS;
            break;
        case KEY_PGDN:
            if (page.next_page) {
                if (page.next_page() == PAGE_BACK_TO_MENU) return PAGE_BACK_TO_MENU;
                // The other page has used the screen, so this one is drawn again before the loop
                // goes on.
                enter();
            }
            break;
        case KEY_ENTER:
            if (valid(current)) {
                // The editor's result is not used, so after_edit runs after a cancelled edit too.
                edit_field(page.fields[current]);
                if (page.after_edit) current = page.after_edit(current);
                if (!valid(current)) current = previous;
            }
            break;
        case KEY_UP:
        case KEY_DOWN:
        case KEY_LEFT:
        case KEY_RIGHT:
            current = page.move ? page.move(current, k) : move_cursor(page.fields, current, k);
            if (!valid(current)) current = previous;
            break;
        default:
            if (page.on_key) {
                // current is passed by reference, so the page's function can also move the cursor;
                // the index it leaves is checked below.
                int r = page.on_key(k, current);
                if (r != KEEP_RUNNING) return r;
                if (!valid(current)) current = previous;
            }
            break;
        }
    }
}

int rule_message(setting_rules::Rule r) {
    using setting_rules::Rule;
    switch (r) {
    case Rule::ok: return 0;
    case Rule::limit_error: return MSG_LIMIT_ERROR;
    case Rule::step_error: return MSG_STEP_ERROR;
    case Rule::greater_than_tx_b_delay: return MSG_GREATER_THAN_TX_B_DELAY;
    case Rule::off_time_too_short: return MSG_GREATER_THAN_TX_B_DELAY_2;
    case Rule::input_error: return MSG_INPUT_ERROR;
    case Rule::autocall_not_enable: return MSG_AUTOCALL_NOT_ENABLE;
    case Rule::non_set_ack_to_call_code: return MSG_NON_SET_ACK_TO_CALL_CODE;
    case Rule::tx_timer_not_enable: return MSG_TX_TIMER_NOT_ENABLE;
    case Rule::set_selcall_channel: return MSG_SET_SELCALL_CHANNEL;
    case Rule::set_dcs_code: return MSG_SET_DCS_CODE;
    case Rule::set_emergency_ch: return MSG_SET_EMERGENCY_CH;
    case Rule::non_set_selcall_number: return MSG_NON_SET_SELCALL_NUMBER;
    case Rule::non_set_emergency_code: return MSG_NON_SET_EMERGENCY_CODE;
    case Rule::pager_and_emergency: return MSG_PAGER_AND_EMERGENCY;
    case Rule::set_priority_ch: return MSG_SET_PRIORITY_CH;
    case Rule::set_user_frequency: return MSG_SET_USER_FREQUENCY;
    }
    // A value that matches no case gives a message and not 0, which would read as accepted.
    return MSG_INPUT_ERROR;
}

// Has the form an accept function needs: the message is shown before false sends the editor back
// to reading keys.
bool accepted(setting_rules::Rule r) {
    if (r == setting_rules::Rule::ok) return true;
    show_message(rule_message(r));
    return false;
}

}  // namespace page_fields
