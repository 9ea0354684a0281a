// The simulated radio's EEPROM on disk: a program file (.ROM text, 137 lines:
// a date line, 8 header lines, 128 lines of 16 comma-separated hex bytes; CR LF
// or LF line ends) or a raw 2048-byte file.
#pragma once
#include <string>

#include "qd6sim/sim_radio.hpp"

namespace qd6sim {

// A file of exactly 2048 bytes is raw; anything else is read as a .ROM text.
bool load_image_file(const std::string& path, Eeprom& out, std::string& error);
// A name ending in .ROM (any case) gets the text format, any other a raw file.
// Written to a temporary file first and renamed, so a failed save leaves the
// old file whole.
bool save_image_file(const std::string& path, const Eeprom& image, std::string& error);

// The .ROM text of an image (CR LF line ends), and back.
std::string rom_text(const Eeprom& image);
bool parse_rom_text(const std::string& text, Eeprom& out, std::string& error);

}  // namespace qd6sim
