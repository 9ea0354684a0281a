// Console key events as BIOS key words.
#include "platform/win32/console_keys.hpp"

#include "platform/cp437.hpp"

namespace platform::win32 {

namespace {

// A key of the console as the BIOS would give it; 0 for none (a key that
// only shifts, or one the PC keyboard has no word for).
KeyWord function_key(WORD vk, bool enhanced) {
    switch (vk) {
        case VK_ESCAPE: return KEY_ESC;
        case VK_RETURN: return enhanced ? KEY_KEYPAD_ENTER : KEY_ENTER;
        case VK_BACK: return KEY_BACKSPACE;
        case VK_TAB: return KEY_TAB;
        case VK_UP: return KEY_UP;
        case VK_DOWN: return KEY_DOWN;
        case VK_LEFT: return KEY_LEFT;
        case VK_RIGHT: return KEY_RIGHT;
        case VK_HOME: return KEY_HOME;
        case VK_END: return KEY_END;
        case VK_PRIOR: return KEY_PGUP;
        case VK_NEXT: return KEY_PGDN;
        case VK_INSERT: return KEY_INSERT;
        case VK_DELETE: return KEY_DELETE;
        case VK_F11: return KEY_F11;
        case VK_F12: return KEY_F12;
        default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F10) return static_cast<KeyWord>(KEY_F1 + ((vk - VK_F1) << 8));
    return 0;
}

}  // namespace

KeyWord key_of_record(const KEY_EVENT_RECORD& k) {
    const bool enhanced = (k.dwControlKeyState & ENHANCED_KEY) != 0;
    if (KeyWord f = function_key(k.wVirtualKeyCode, enhanced)) return f;
    const wchar_t ch = k.uChar.UnicodeChar;
    if (ch == 0) return 0;
    if (ch < 0x80) return key_for_char(static_cast<unsigned char>(ch));
    // Beyond ASCII: the code page's upper half only, as a character without a scan code.
    const int byte = cp437_from_unicode(static_cast<char32_t>(ch));
    return byte >= 0x80 ? static_cast<KeyWord>(byte) : 0;
}

}  // namespace platform::win32
