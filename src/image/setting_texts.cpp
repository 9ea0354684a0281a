/*
 * Turns stored setting values into the text shown for them. Each formatter takes the value as an
 * int and writes a NUL-terminated text into the caller's buffer, which must hold VALUE_TEXT_MAX +
 * 1 bytes. Where a choice table might be overrun, an unknown value is printed as a plain number
 * instead. No state is kept here, but show_channel_number also depends on the current program
 * family.
 */
#include "image/setting_texts.hpp"

#include <cstdio>
#include <iterator>

#include "image/bytemap.hpp"
#include "image/model.hpp"

namespace setting_texts {

namespace {
constexpr int OUT = VALUE_TEXT_MAX + 1;
}  // namespace

void show_frequency_range(int v, char* out) {
    if (v == 0)
        std::snprintf(out, OUT, "UHF %3d-%3d", 400, 520);
    else if (v == 1)
        std::snprintf(out, OUT, "VHF %3d-%3d", 135, 250);
    else
        std::snprintf(out, OUT, "%-3d", v);
}

void show_channel_step(int v, char* out) {
    // Any nonzero high byte selects the 5 kHz base. The low byte counts from zero: 0x0000 gives
    // 6.25 and 0x0103 gives (3 + 1) x 5 = 20.00.
    const double base = (v >> 8) == 0 ? 6.25 : 5.0;
    std::snprintf(out, OUT, "%2.2lf", ((v & 0xFF) + 1) * base);
}

void show_tx_timeout(int v, char* out) { std::snprintf(out, OUT, "%d", (v + 1) * 15); }
void show_tx_inhibit(int v, char* out) { std::snprintf(out, OUT, "%3.1f", (v + 1) * 0.5); }
void show_off_time(int v, char* out) { std::snprintf(out, OUT, "%d", (v + 1) * 50); }
void show_times_50(int v, char* out) { std::snprintf(out, OUT, "%d", v * 50); }

void show_scan_speed(int v, char* out) {
    if (v >= 0 && v < static_cast<int>(std::size(SCAN_SPEED_TEXT)))
        std::snprintf(out, OUT, "%s", SCAN_SPEED_TEXT[v]);
    else
        std::snprintf(out, OUT, "%-3d", v * 10);
}

void show_scrambler(int v, char* out) {
    // Tested before the int8_t cast, which would turn 0xFF into -1.
    if (v == 0xFF)
        std::snprintf(out, OUT, "OFF");
    else
        std::snprintf(out, OUT, "%d", static_cast<int8_t>(v));
}

void show_dtmf_speed(int v, char* out) {
    if (v >= 0 && v < DTMF_SPEED_COUNT)
        std::snprintf(out, OUT, "%s", DTMF_SPEED_TEXT[v]);
    else
        std::snprintf(out, OUT, "%-7d", v);
}

void show_emergency_timer(int v, char* out) {
    if (v == 0)
        std::snprintf(out, OUT, "OFF");
    else
        std::snprintf(out, OUT, "%d", v * 20 / 1000);
}

void show_reset_time(int v, char* out) {
    if (v == 0)
        std::snprintf(out, OUT, "OFF");
    else
        std::snprintf(out, OUT, "%d", v);
}

void show_lead_tone(int v, char* out) {
    if (v == 0xFF)
        std::snprintf(out, OUT, "OFF");
    else
        std::snprintf(out, OUT, "%c  ", bytemap::digit_char(static_cast<unsigned>(v)));
}

void show_lot_number(int v, char* out) { std::snprintf(out, OUT, "%02d", v); }

void show_serial(int v, char* out) {
    // Takes the highest of the six nibbles first: 0x123456 is shifted by 20 for the 1 and by 0 for
    // the 6. Bits above the 24th are ignored.
    for (int i = 0; i < SERIAL_DIGITS; ++i) out[i] = bytemap::digit_char((v >> (20 - 4 * i)) & 0x0F);
    out[SERIAL_DIGITS] = '\0';
}

void show_tx_b_delay(int v, char* out) { std::snprintf(out, OUT, "%d", v * 5); }
void show_number(int v, char* out) { std::snprintf(out, OUT, "%d", v); }

void show_frequency(int v, char* out) {
    // The frequency word travels through the int parameter; the cast restores its unsigned value
    // for the comparison with NO_FREQUENCY.
    const uint32_t steps = static_cast<uint32_t>(v);
    if (steps == NO_FREQUENCY)
        std::snprintf(out, OUT, "%s", TX_OFF_TEXT);
    else
        std::snprintf(out, OUT, "%3.5lf", frequency_of_steps(steps) / 100000.0);
}

void show_menu_number(int v, char* out) {
    if (v == 0)
        std::snprintf(out, OUT, "OFF");
    else
        std::snprintf(out, OUT, "%-3d", v);
}

void show_channel_number(int v, char* out) {
    // Both conditions matter: without an auxiliary channel the last number prints as digits.
    if (program_family().has_aux_channel && v == program_family().channel_limit)
        std::snprintf(out, OUT, "AUX");
    else
        std::snprintf(out, OUT, "%02d", v);
}

}  // namespace setting_texts
