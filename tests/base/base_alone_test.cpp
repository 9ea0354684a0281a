// The base library on its own, linked without the frame kit or any screen, as
// a command-line tool uses it: a radio read over a LinkSession, kept as a
// program file and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "image/codec.hpp"
#include "image/memory.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/serial.hpp"
#include "qd6sim/sim_radio.hpp"
#include "storage/program_file.hpp"

namespace {

qd6sim::Eeprom radio_contents() {
    qd6sim::Eeprom e = qd6sim::factory_image();
    for (int a = 0x400; a < 0x500; ++a) e[a] = static_cast<uint8_t>(a * 13);
    return e;
}

TEST(BaseAlone, ReadARadioAndKeepItAsAProgramFile) {
    qd6sim::SimRadio radio(qd6sim::Faults{}, radio_contents());
    std::string error;
    ASSERT_TRUE(radio.open(error)) << error;
    radio.start();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(radio.device_path())) << port.error();
    int blocks = 0;
    LinkSession session(port, platform::clock(), program_family(), [&](int) { ++blocks; });
    ASSERT_EQ(session.read_image(radio_image), 0);
    EXPECT_EQ(blocks, 128);
    port.close();
    radio.stop();
    decode_image();
    (void)memory_left();

    const std::filesystem::path old_cwd = std::filesystem::current_path();
    char dir[] = "/tmp/qd6-base-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::filesystem::current_path(dir);
    reset_program_header();
    EXPECT_EQ(write_program_file(), 0);
    EXPECT_EQ(read_program_file(), 0);
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);

    const qd6sim::Eeprom expected = radio_contents();
    EXPECT_EQ(std::memcmp(loaded_program.image, expected.data(), IMAGE_SIZE), 0);
}

}  // namespace
