// The PC speaker, stood in for by the terminal bell.
#pragma once
#include <cstdint>

namespace platform {

void sound(uint32_t hz);  // the tone starts (the bell rings once)
void nosound();           // the tone stops

}  // namespace platform
