#include "platform/terminal.hpp"

namespace platform {

// Placeholder: the curses backend replaces this.
std::unique_ptr<Backend> make_terminal_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform
