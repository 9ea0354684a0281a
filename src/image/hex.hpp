// Hex digits as the radio's frames, the program files and the screens write
// them: upper case, one digit a nibble.
#pragma once

// The digit of the low nibble of n: '0'-'9', 'A'-'F'.
constexpr char hex_digit_char(int n) { return "0123456789ABCDEF"[n & 0x0F]; }

// The value of a digit the screens have already checked ('0'-'9', 'A'-'F').
// Nothing is validated: a lower-case letter gives its nibble only in the low
// four bits, anything else a meaningless number.
constexpr int hex_digit_value(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' ? u - 55 : u - 48;
}

// The value of a digit read from outside (a radio's reply, a file): 0-15 for
// '0'-'9', 'A'-'F' and 'a'-'f', -1 for anything else.
constexpr int hex_nibble(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
