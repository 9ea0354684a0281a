// The demo programs of examples/: a dealer's program for each family, made on
// the programmers' own model, codecs and file writer, starting from the
// simulated radio's factory EEPROM as READ RADIO would bring it in.
#pragma once
#include <stdexcept>
#include <string>

#include "platform/dos.hpp"

namespace demo {

// The date the demo files carry (their first line and the program date).
inline constexpr platform::Date DEMO_DATE{2026, 5, 12};

// "DEMO-A.ROM" or "DEMO-D.ROM": the file name for this build's family.
const char* demo_file_name();

// A value the pages would have refused; names the step that made it.
struct DemoRefused : std::runtime_error {
    explicit DemoRefused(const std::string& what) : std::runtime_error(what) {}
};

// Replaces the whole program in memory (image, model, header) by this
// family's demo, as a dealer fills the pages. Needs a screen backend (the
// memory line is drawn as on the pages); throws DemoRefused when a value
// would not pass the pages' checks.
void build_demo_program();

// build_demo_program, then the encoded image written as the demo file into
// the current directory by SAVE's writer. 0 written, -1 it could not be.
int write_demo_file();

}  // namespace demo
