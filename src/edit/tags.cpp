/*
 * Edits, lists and deletes the tags of the selcall menus, which share one table, tags[]. An entry
 * belongs to a menu through menu_number, the menu's index plus one; 0 marks a free entry. Editing
 * first picks a number, which finds or creates its entry, then edits the text, and a blank text
 * gives the entry back. Adding or removing a single tag also moves the total of its kind and the
 * menu's own count, and the tag screen lists by that count, so table and counters must change
 * together.
 */
#include "edit/tags.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"

namespace {

constexpr uint8_t KIND_STATUS = 0;
constexpr uint8_t KIND_CALL = 1;
constexpr int TAG_LEN = 8;
constexpr int PAGE_COL = 69;

// What differs between the two kinds of tag, so that one editor serves both. The counters are
// reached through a pointer and a pointer to member, as the total is global while the count lies
// in each menu's record.
struct TagKind {
    uint8_t kind;
    int highest;            // numbers run 0..highest and wrap
    const char* format;
    int number_prompt;
    int text_prompt;
    int number_row;         // on the selcall page, column 69
    int text_row;
    uint16_t* total;
    uint8_t SelcallMenu::*menu_count;
};

const TagKind STATUS_TAGS = {KIND_STATUS, 9, "%1d", PROMPT_STATUS_NUMBER, PROMPT_STATUS_TAG, 17, 18, &total_status_tags, &SelcallMenu::status_tag_count};
const TagKind CALL_TAGS = {KIND_CALL, 99, "%02d", PROMPT_CALL_NUMBER, PROMPT_CALL_TAG, 15, 16, &total_call_tags, &SelcallMenu::call_tag_count};

// Counters never wrap below zero, even when a decoded image disagrees with
// its own tag table.
template <class T>
void count_down(T& counter) {
    if (counter > 0) --counter;
}

void free_entry(Tag& t) {
    t.menu_number = 0;
    t.kind = 0;
    t.number = 0;
    std::memset(t.text, ' ', TAG_LEN);
}

// The menu number must be compared too: a free entry has kind 0 and number 0, just like a tag for
// status number 0.
int find_tag(int menu, uint8_t kind, int number) {
    for (int i = 0; i < MAX_TAGS; ++i)
        if (tags[i].menu_number == menu + 1 && tags[i].kind == kind && tags[i].number == number) return i;
    return -1;
}

int first_free_entry() {
    for (int i = 0; i < MAX_TAGS; ++i)
        if (tags[i].menu_number == 0) return i;
    return -1;
}

// A new tag for the number, or -1 when there is no room for one.
int add_tag(int menu, const TagKind& k, int number) {
    if (!tag_room_left()) return -1;
    int i = first_free_entry();
    // Checked before any counter moves, since the totals may promise room that the table itself
    // does not have.
    if (i < 0) return -1;
    ++*k.total;
    ++(selcall_menus[menu].*k.menu_count);
    tags[i].menu_number = static_cast<uint8_t>(menu + 1);
    tags[i].kind = k.kind;
    tags[i].number = static_cast<uint8_t>(number);
    std::memset(tags[i].text, ' ', TAG_LEN);  // a new tag starts blank, so Esc on its text removes it
    return i;
}

void remove_tag(int menu, const TagKind& k, Tag& t) {
    free_entry(t);
    count_down(*k.total);
    count_down(selcall_menus[menu].*k.menu_count);
}

// The number entry; the chosen tag's entry, or -1 after Esc.
int choose_tag(int menu, const TagKind& k, int* number) {
    int n = 0;
    show_prompt(k.number_prompt);
    select_attr(attr_select);
    print_atf(ANSWER_COL, ANSWER_ROW, k.format, n);
    for (;;) {
        KeyWord key = read_key();
        if (key == KEY_ESC) {
            show_prompt(PROMPT_CLEAR);
            return -1;
        }
        if (key == KEY_LEFT || key == KEY_RIGHT) {
            // Steps with wrap-around: for status tags, left from 0 gives 9 and right from 9 gives
            // 0.
            n = key == KEY_LEFT ? (n == 0 ? k.highest : n - 1) : (n == k.highest ? 0 : n + 1);
            print_atf(ANSWER_COL, ANSWER_ROW, k.format, n);
            continue;
        }
        if (key != KEY_ENTER) continue;
        int i = find_tag(menu, k.kind, n);
        if (i < 0) i = add_tag(menu, k, n);
        if (i < 0) continue;  // no room for a new tag: the entry stays open
        select_attr(attr_normal);
        print_atf(ANSWER_COL, ANSWER_ROW, k.format, n);
        *number = n;
        return i;
    }
}

void edit_tag(int menu, const TagKind& k) {
    if (menu < 0 || menu >= MAX_SELCALL_MENUS) return;
    int number = 0;
    int i = choose_tag(menu, k, &number);
    if (i < 0) return;
    show_prompt(PROMPT_CLEAR);
    print_atf(PAGE_COL, k.number_row, k.format, number);

    Tag& t = tags[i];
    // The stored text has no terminator; the ninth byte, left zero, ends the string for the editor
    // and for print_at.
    char buf[TAG_LEN + 1] = {};
    std::memcpy(buf, t.text, TAG_LEN);
    show_prompt(k.text_prompt);
    select_attr(attr_select);
    edit_text_field(0, ANSWER_ROW, ANSWER_COL, TAG_LEN, 0, buf);  // after Esc buf keeps the old text
    if (std::memcmp(buf, "        ", TAG_LEN) == 0) remove_tag(menu, k, t);

    select_attr(attr_normal);
    // After a removal buf is all blanks, so this leaves the freed entry's text as free_entry set
    // it.
    std::memcpy(t.text, buf, TAG_LEN);
    print_at(PAGE_COL, k.text_row, "        ");
    print_at(PAGE_COL, k.text_row, buf);
    show_prompt(PROMPT_CLEAR);
}

// Builds the lines of the tag screen and writes each one when it is full.
struct TagLines {
    int first_row;
    int last_row;
    int k = 0;
    std::string line;

    void flush() {
        // Lines past last_row are dropped, yet k still counts them. Ten status tags fill rows 4
        // and 5, and the closing flush then falls on row 6 and prints nothing over the call tag
        // heading.
        if (first_row + k <= last_row) print_at(3, first_row + k, line.c_str());
        ++k;
        line.clear();
    }
};

std::string tag_text(const Tag& t) {
    std::string s(t.text, TAG_LEN);
    for (char& c : s)
        if (c == 0) c = ' ';
    return s;
}

// Lists the menu's tags of one kind, `count` of them, in table order.
template <class Append>
void list_tags(int menu, uint8_t kind, int count, TagLines& lines, unsigned long full_after, Append append) {
    int i = 0;
    for (int shown = 0; shown < count; ++shown) {
        while (i < MAX_TAGS && !(tags[i].menu_number == menu + 1 && tags[i].kind == kind)) ++i;
        if (i == MAX_TAGS) break;  // fewer entries than the count says
        append(lines.line, tags[i]);
        if (lines.line.size() > full_after) lines.flush();
        ++i;
    }
    lines.flush();
}

void wait_for_esc() {
    while (read_key() != KEY_ESC) {
    }
}

}  // namespace

bool tag_room_left() { return tag_memory_full == 0 && total_status_tags + total_call_tags < MAX_TAGS; }

void edit_status_tag(int menu) { edit_tag(menu, STATUS_TAGS); }
void edit_call_tag(int menu) { edit_tag(menu, CALL_TAGS); }

void show_tag_screen(int menu) {
    if (menu < 0 || menu >= MAX_SELCALL_MENUS) return;
    const SelcallMenu& m = selcall_menus[menu];
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("STATUS & CALL TAG");
    select_attr(ATTR_HEADING);
    print_at(2, 3, "STATUS TAG :");
    print_at(2, 6, "CALL TAG   :");
    draw_key_help("Esc = Back To Selcall Menu");
    select_attr(attr_normal);
    if (m.status_tag_count == 0 && m.call_tag_count == 0) {
        print_at(30, 10, "NO TAG AVAILABLE");
        wait_for_esc();
        return;
    }

    print_atf(15, 3, "%d", m.status_tag_count);
    TagLines status{4, 5, 0, {}};
    // Each tag takes 4 + 8 + 3 = 15 columns, so the fifth brings the line to 75, past 70, and a
    // line holds five tags.
    list_tags(menu, KIND_STATUS, m.status_tag_count, status, 70, [](std::string& line, const Tag& t) {
        char number[16];
        std::snprintf(number, sizeof number, "%1d : ", t.number);
        line += number + tag_text(t) + "   ";
    });

    print_atf(15, 6, "%d", m.call_tag_count);
    TagLines calls{7, 24, 0, {}};
    list_tags(menu, KIND_CALL, m.call_tag_count, calls, 75, [](std::string& line, const Tag& t) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d:", t.number);
        line += number;
        // A tag with its gap takes 13 columns. The fifth starts its text at 55 and still gets a
        // gap; the sixth starts at 68 and gets none, ending the line at 76, past the limit of 75.
        // A hundred tags thus need 17 lines, rows 7 to 23.
        const bool room_for_gap = line.size() < 60;
        line += tag_text(t);
        if (room_for_gap) line += "  ";
    });
    wait_for_esc();
}

void remove_menu_tags(int menu) {
    for (Tag& t : tags) {
        if (t.menu_number == menu + 1) {
            // The kind must be read before free_entry clears it. Only the totals are adjusted
            // here, not the menu's own counts.
            count_down(t.kind != KIND_STATUS ? total_call_tags : total_status_tags);
            free_entry(t);
        } else if (t.menu_number > menu + 1) {
            --t.menu_number;
        }
    }
}
