/*
 * Moves a radio image between memory and disk, either as raw bytes or as program text. Loading
 * reads the whole file into a string and lets its size decide the form; saving lets the file name
 * decide. The parser builds its own image and copies it out at the end, so bad text leaves the
 * caller's image as it was. Failures return false with a message in error.
 */
#include "qd6sim/image_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include <strings.h>
#include <unistd.h>

namespace qd6sim {

namespace {

constexpr size_t MAX_FILE_SIZE = 1 << 20;  // a program file is 6560 bytes
constexpr int HEADER_LINES = 9;
constexpr int IMAGE_LINES = EEPROM_SIZE / 16;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Cuts or fills to 30 columns: a 10-character date gets 20 spaces.
std::string padded(const std::string& s) {
    std::string t = s.substr(0, 30);
    t.resize(30, ' ');
    return t;
}

bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

}  // namespace

std::string rom_text(const Eeprom& image) {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char date[48];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::string out = padded(date) + "\r\n" + padded("QD6SIM SIMULATED RADIO") + "\r\n";
    for (int i = 2; i < HEADER_LINES; ++i) out += padded("") + "\r\n";
    const char* digits = "0123456789ABCDEF";
    for (int line = 0; line < IMAGE_LINES; ++line) {
        for (int k = 0; k < 16; ++k) {
            uint8_t b = image[line * 16 + k];
            if (k) out += ',';
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
        out += "\r\n";
    }
    return out;
}

bool parse_rom_text(const std::string& text, Eeprom& out, std::string& error) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Needs 9 + 128 = 137 lines; lines beyond those are ignored.
    if (static_cast<int>(lines.size()) < HEADER_LINES + IMAGE_LINES)
        return fail(error, "too few lines for a program file (" + std::to_string(lines.size()) + ")");
    Eeprom image{};
    for (int l = 0; l < IMAGE_LINES; ++l) {
        const std::string& s = lines[HEADER_LINES + l];
        const std::string where = "line " + std::to_string(HEADER_LINES + l + 1);
        // 16 digit pairs and 15 commas make 47 characters. The check keeps the last access, s[46],
        // inside the line; text after it is ignored.
        if (s.size() < 47) return fail(error, where + ": too short for 16 bytes");
        for (int k = 0; k < 16; ++k) {
            int hi = hex_value(s[3 * k]);
            int lo = hex_value(s[3 * k + 1]);
            if (hi < 0 || lo < 0 || (k < 15 && s[3 * k + 2] != ','))
                return fail(error, where + ": not 16 comma-separated hex bytes");
            image[l * 16 + k] = static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    out = image;
    return true;
}

bool load_image_file(const std::string& path, Eeprom& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return fail(error, path + ": " + std::strerror(errno));
    std::string data;
    char buf[4096];
    // The last read usually comes up short and fails, so gcount() decides whether bytes are still
    // to be taken.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        data.append(buf, static_cast<size_t>(f.gcount()));
        if (data.size() > MAX_FILE_SIZE) return fail(error, path + ": too large for a radio image");
    }
    if (data.size() == EEPROM_SIZE) {
        std::memcpy(out.data(), data.data(), EEPROM_SIZE);
        return true;
    }
    if (!parse_rom_text(data, out, error)) return fail(error, path + ": " + error);
    return true;
}

bool save_image_file(const std::string& path, const Eeprom& image, std::string& error) {
    bool rom = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".rom") == 0;
    std::string data = rom ? rom_text(image) : std::string(image.begin(), image.end());
    // Kept beside the target because rename works only within one file system.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail(error, tmp + ": " + std::strerror(errno));
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure and the file is
    // closed in the end. fsync comes before the rename, so the new name does not point at data
    // still unwritten.
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace qd6sim
