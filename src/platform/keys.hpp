// BIOS key words: scan code in the high byte, character in the low byte.
#pragma once
#include <cstdint>

using KeyWord = uint16_t;

inline constexpr KeyWord KEY_ESC = 0x011B;
inline constexpr KeyWord KEY_ENTER = 0x1C0D;
inline constexpr KeyWord KEY_KEYPAD_ENTER = 0xE00D;
inline constexpr KeyWord KEY_BACKSPACE = 0x0E08;
inline constexpr KeyWord KEY_TAB = 0x0F09;
inline constexpr KeyWord KEY_UP = 0x4800;
inline constexpr KeyWord KEY_DOWN = 0x5000;
inline constexpr KeyWord KEY_LEFT = 0x4B00;
inline constexpr KeyWord KEY_RIGHT = 0x4D00;
inline constexpr KeyWord KEY_HOME = 0x4700;
inline constexpr KeyWord KEY_END = 0x4F00;
inline constexpr KeyWord KEY_PGUP = 0x4900;
inline constexpr KeyWord KEY_PGDN = 0x5100;
inline constexpr KeyWord KEY_INSERT = 0x5200;
inline constexpr KeyWord KEY_DELETE = 0x5300;
inline constexpr KeyWord KEY_F1 = 0x3B00;
inline constexpr KeyWord KEY_F2 = 0x3C00;
inline constexpr KeyWord KEY_F3 = 0x3D00;
inline constexpr KeyWord KEY_F4 = 0x3E00;
inline constexpr KeyWord KEY_F5 = 0x3F00;
inline constexpr KeyWord KEY_F6 = 0x4000;
inline constexpr KeyWord KEY_F7 = 0x4100;
inline constexpr KeyWord KEY_F8 = 0x4200;
inline constexpr KeyWord KEY_F9 = 0x4300;
inline constexpr KeyWord KEY_F10 = 0x4400;
inline constexpr KeyWord KEY_F11 = 0x8500;
inline constexpr KeyWord KEY_F12 = 0x8600;

// The key word a US keyboard gives for a printable ASCII character
// (0x20..0x7E) or a control character (Enter, Tab, Backspace, Ctrl-letters).
KeyWord key_for_char(unsigned char c);
