// Console key events as BIOS key words: the PC keyboard's words for the
// keys the console reports by virtual key code, characters by their code
// page 437 byte.
#pragma once
#include <windows.h>

#include "platform/keys.hpp"

namespace platform::win32 {

// The key word of a key-down event; 0 for none (a key that only shifts, or
// one the PC keyboard has no word for).
KeyWord key_of_record(const KEY_EVENT_RECORD& k);

}  // namespace platform::win32
