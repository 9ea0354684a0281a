/*
 * Rings the terminal bell for a tone, whatever its pitch.
 */
#include "platform/speaker.hpp"

#include "platform/screen.hpp"

namespace platform {

void sound(uint32_t) { bell(); }
void nosound() {}

}  // namespace platform
