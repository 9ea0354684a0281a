// The backend for real terminals (ncurses).
#pragma once
#include <memory>

#include "platform/screen.hpp"

namespace platform {

// Takes over the terminal: raw keys, the 80 x 25 grid shown with PC colours.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace platform
