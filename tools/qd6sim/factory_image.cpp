#include "qd6sim/sim_radio.hpp"

namespace qd6sim {

namespace {

void put16(Eeprom& e, int at, unsigned v) {
    e[at] = static_cast<uint8_t>(v >> 8);
    e[at + 1] = static_cast<uint8_t>(v);
}

}  // namespace

// A UHF radio at 6.25 kHz as it leaves the factory: the initial data that a
// new program carries, the common data at its defaults, no selcall menu, no
// group and no channel. Both programmers accept it as a programmed radio of
// their own kind.
Eeprom factory_image() {
    Eeprom e = blank_image();

    // Initial data (factory area).
    e[0x0B] = 0x00;  // band offset 40000 steps of 6.25 kHz = 250 MHz
    put16(e, 0x0C, 40000);
    e[0x0E] = 0x00;  // model type
    e[0x0F] = 2;     // TX + B delay, 10 ms
    put16(e, 0x1B, 2016);  // reference divider: 12.6 MHz / 6.25 kHz
    e[0x1D] = 0;           // raster = base step
    e[0x1E] = 1;
    e[0x1F] = 0x10;        // RX DCS phase INVERT
    put16(e, 0x2B, 7192);  // IF offset: 44.95 MHz / 6.25 kHz
    e[0x2E] = 0x0F;
    e[0x2F] = 48;    // CTCSS decoder threshold
    e[0x30] = 0x10;  // test mode OFF, UHF
    e[0x31] = 0x01;  // lot 01
    e[0x32] = 0x00;  // serial number 000001
    e[0x33] = 0x00;
    e[0x34] = 0x01;
    e[0x35] = 0x26;  // programmed 2026-01-15
    e[0x36] = 0x01;
    e[0x37] = 0x15;
    e[0x3B] = 1;     // 'A' position SCAN
    e[0x3C] = 1;     // emergency beep ON
    e[0x3D] = 100;   // emergency switch timer 2 s
    e[0x3E] = 1;     // family D data
    e[0x3F] = 0x00;  // service OFF

    // Common data. Selcall slots 0x40-0x5F and the group table stay erased.
    for (int a = 0x90; a <= 0x9C; ++a) e[a] = 0x00;
    e[0x9D] = 2;     // DTMF speed 80/80
    e[0x9E] = 10;    // first tone delay
    e[0x9F] = 42;    // hold time
    e[0xA0] = 0x05;  // scan speed 50 ms
    e[0xA1] = 0x33;  // busy warning ENGAGED, pip tone, side tone, mute override
    e[0xA2] = 0x6B;  // group call LED+PIP, selcall scan BUSY, RING, call LED
    e[0xA3] = 3;     // battery save off time
    e[0xA4] = 0;
    e[0xA5] = 6;
    e[0xA6] = 1;     // TX time-out 30 s
    e[0xA7] = 19;
    e[0xA8] = 11;    // scan resume 10 s, stored + 1
    e[0xA9] = 0;     // no groups
    e[0xAA] = 0x00;
    e[0xAB] = 0x00;
    e[0xAC] = 10;    // group tone A
    e[0xAD] = 0x80;  // voice scrambler OFF
    e[0xAE] = 10;    // priority delay 10 s
    e[0xAF] = 0x11;  // channel data at 0x110
    for (int m = 0; m < 10; ++m) e[0xB0 + 8 * m] = 0xBB;  // empty ID memories
    for (int t = 0; t < 15; ++t) e[0x100 + t] = 0;        // user tones
    return e;
}

}  // namespace qd6sim
