// What the fault soak found, pinned down frame by frame over a stand-in line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/serial.hpp"
#include "support/fixture.hpp"

namespace {

// The far end answers each frame at once with what `respond` gives it.
class ReplyLine : public platform::SerialLine {
public:
    std::function<std::string(const std::string& frame, int n)> respond;
    int frames = 0;

    bool write_all(const uint8_t* data, size_t n) override {
        input_ += respond(std::string(reinterpret_cast<const char*>(data), n), ++frames);
        return true;
    }
    long read_some(uint8_t* buf, size_t n) override {
        size_t k = std::min(n, input_.size());
        std::memcpy(buf, input_.data(), k);
        input_.erase(0, k);
        return static_cast<long>(k);
    }
    platform::SerialWait wait_readable(uint32_t timeout_ms) override {
        if (!input_.empty()) return platform::SerialWait::readable;
        platform::clock().sleep_ms(timeout_ms);
        return platform::SerialWait::timed_out;
    }
    void drain() override { input_.clear(); }

private:
    std::string input_;
};

std::string block_line(const uint8_t* eeprom, int addr) {
    static const char* hex = "0123456789ABCDEF";
    std::string line = "140";
    for (int k = 0; k < 16; ++k) {
        line += hex[eeprom[addr + k] >> 4];
        line += hex[eeprom[addr + k] & 0xF];
    }
    return line + "\r";
}

class NoiseAfterReplies : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (int i = 0; i < IMAGE_SIZE; ++i) eeprom[i] = static_cast<uint8_t>(i * 29 + 3);
        eeprom[0x0E] = 0;
        link_use_line(&line);
    }
    void TearDown() override {
        link_use_line(nullptr);
        ProgramTest::TearDown();
    }
    uint8_t eeprom[IMAGE_SIZE];
    ReplyLine line;
};

TEST_F(NoiseAfterReplies, NoiseAfterALineIsNotTakenIntoTheNextOne) {
    // Frames 2 and 3 are block 0's second read and block 1's first: the same
    // noise after both would shift both reads of block 1 alike, and their
    // comparison would pass with the data moved by three digits.
    struct Case {
        const char* name;
        std::string noise;
    } cases[] = {{"letters", "XYZ"}, {"hex digits", "0A5"}, {"bytes with the top bit", "\xC6\x45\x90"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.frames = 0;
        line.respond = [&](const std::string& f, int n) {
            const int addr = std::stoi(f.substr(4, 3), nullptr, 16);
            return block_line(eeprom, addr) + (n == 2 || n == 3 ? c.noise : "");
        };
        std::memset(radio_image, 0x77, IMAGE_SIZE);
        EXPECT_EQ(read_image(), 0);
        EXPECT_EQ(std::memcmp(radio_image, eeprom, IMAGE_SIZE), 0);
        EXPECT_EQ(line.frames, 256) << "nothing to retry";
    }
}

TEST_F(NoiseAfterReplies, NoiseAfterAnAckDoesNotSpoilTheReadBack) {
    std::memcpy(radio_image, eeprom, IMAGE_SIZE);
    line.respond = [&](const std::string& f, int) {
        const int addr = std::stoi(f.substr(4, 3), nullptr, 16);
        return f.compare(1, 3, "130") == 0 ? std::string("\x06" "GARBLE") : block_line(eeprom, addr);
    };
    EXPECT_EQ(write_image(0), 0);
    EXPECT_EQ(line.frames, 2 * 124) << "every block written and read back once";
}

}  // namespace
