// The field tables of the first two edit pages, for the pages themselves and
// for tests that check their cursor tables.
#pragma once
#include <span>

#include "edit/page_fields.hpp"
#include "image/setting_book.hpp"

// A field steps through the values the rule book gives its setting.
constexpr page_fields::Stepper book_step(const setting_book::Setting& b) {
    using page_fields::Step, setting_book::Steps;
    switch (b.steps) {
    case Steps::two_choice: return page_fields::TWO_CHOICE;
    case Steps::list: return {.kind = Step::cycle, .list = b.list};
    case Steps::list_or_by_one: return {.kind = Step::cycle_by_one, .list = b.list};
    case Steps::range: break;
    }
    if (b.off < 0) return page_fields::range(b.lo, b.hi);
    return {.kind = Step::range_or_off, .lo = b.lo, .hi = b.hi, .off = b.off};
}
// The field of a setting of the rule book: its label, texts and stepping
// from the book, where it sits and what it edits from f.
constexpr page_fields::Field book_field(const setting_book::Setting& b, page_fields::Field f) {
    f.label = b.label;
    f.choices = b.choices;
    f.format = b.format;
    f.step = book_step(b);
    return f;
}

std::span<const page_fields::Field> page1_fields();
std::span<const page_fields::Field> page2_fields();
std::span<const page_fields::Field> page3_fields();      // family D without the PAGER row
std::span<const page_fields::Field> page4_fields();
ChannelRecord& page4_channel();  // what page 4's fields act on
std::span<const page_fields::Field> initial_program_fields();
