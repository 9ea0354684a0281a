// The whole program as text: export writes every byte PROGRAM RADIO would
// send (the settings, family D's codec-owned bytes among them, and the bytes
// no setting covers), so that import without a base gives the same .ROM and
// diff sees every byte in which two programs differ.
#include "tool/tool_fixture.hpp"

#include <cstring>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"
#include "storage/program_file.hpp"

namespace tool_test {
namespace {

class WholeProgramTest : public ToolTest {
protected:
    // The program in memory encoded over `seed`'s pseudo-random image, as a .ROM.
    void write_over_pattern(uint32_t seed, const std::string& name) {
        image_test::fill_pattern(seed);
        encode_image();
        write_file(path(name), format_program_file());
    }
    // The first address at which encoding leaves the image alone.
    static int first_raw_address() {
        bool written[IMAGE_SIZE];
        bytes_encoded(written);
        for (int a = bytemap::VARIABLE_AREA_START; a < IMAGE_SIZE; ++a)
            if (!written[a]) return a;
        return -1;
    }
};

// Property: a program the screens accept, in any image (every byte it does
// not cover random), export then import without a base gives it back byte
// for byte, and diff finds nothing. (A program holding values no screen
// offers is refused by import, as it must be; its bytes survive an import
// onto its own .ROM, which the import tests cover.)
TEST_F(WholeProgramTest, ExportThenImportWithoutBaseIsByteIdenticalOnRandomImages) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        {
            SCOPED_TRACE("seed " + std::to_string(seed));
            build_program();
            write_over_pattern(seed, "R.ROM");
            ASSERT_EQ(run_tool({"export", path("R.ROM"), "-o", path("R.yaml")}).status, 0);
            const ToolRun r = run_tool({"import", path("R.yaml"), "-o", path("BACK.ROM")});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(without_date(read_file(path("BACK.ROM"))), without_date(read_file(path("R.ROM"))));
            const ToolRun d = run_tool({"diff", path("R.ROM"), path("R.yaml")});
            EXPECT_EQ(d.status, 0) << d.out;
        }
    }
}

// A byte no setting covers is a difference the radio would see.
TEST_F(WholeProgramTest, DiffSeesAByteNoSettingCovers) {
    build_program();
    image_test::fill_pattern(5);
    encode_image();
    write_file(path("A.ROM"), format_program_file());
    const int a = first_raw_address();
    ASSERT_GE(a, 0);
    radio_image[a] = static_cast<uint8_t>(radio_image[a] ^ 0x5A);
    write_file(path("B.ROM"), format_program_file());
    const ToolRun d = run_tool({"diff", path("A.ROM"), path("B.ROM")});
    EXPECT_EQ(d.status, 1);
    char row[16];
    std::snprintf(row, sizeof row, "RAW 0x%03X: ", a & ~0xF);
    EXPECT_NE(d.out.find(row), std::string::npos) << d.out;
}

// Family D's pages show no tags, ID memories or channel tags, but the codec
// writes them into the radio: export carries them and diff compares them.
TEST_F(WholeProgramTest, DiffSeesTheTagBytesTheCodecOwnsInBothFamilies) {
    const struct {
        const char* name;
        void (*change)();
        const char* line;
    } cases[] = {
        {"channel tag", [] { std::memcpy(groups[0].channels[0].channel_tag, "OTHER   ", 8); }, "CHANNEL TAG"},
        {"ID memory", [] { std::memcpy(dtmf_data.id_memory[5].code, "77", 2); }, "MEMORY 5 CODE:  -> 77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build_program();
        write_program(path("A.ROM"));
        c.change();
        write_program(path("B.ROM"));
        const ToolRun d = run_tool({"diff", path("A.ROM"), path("B.ROM")});
        EXPECT_EQ(d.status, 1);
        EXPECT_NE(d.out.find(c.line), std::string::npos) << d.out;
        ASSERT_EQ(run_tool({"export", path("B.ROM"), "-o", path("B.yaml")}).status, 0);
        ASSERT_EQ(run_tool({"import", path("B.yaml"), "-o", path("C.ROM")}).status, 0);
        EXPECT_EQ(without_date(read_file(path("C.ROM"))), without_date(read_file(path("B.ROM"))));
    }
}

TEST_F(WholeProgramTest, ARawRowThatIsNotOneIsRefusedAtItsLine) {
    const struct {
        const char* row;
        const char* message;
    } cases[] = {
        {"  0x7F4: \"FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\"\n", "not a row's address"},
        {"  0x7F0: \"FF FF\"\n", "allowed 16 bytes"},
        {"  0x7F0: \"FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF GG\"\n", "allowed 16 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        write_file(path("raw.yaml"), std::string("family: ") + program_family().letter + "\nraw:\n" + c.row);
        const ToolRun r = run_tool({"import", path("raw.yaml"), "-o", path("OUT.ROM")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("raw.yaml:3: raw."), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
    }
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

// Reading a .ROM repairs some bytes without a word (bits the radio does not
// use written 0 again): check says so as warnings, and the program stands.
TEST_F(WholeProgramTest, CheckWarnsOfWhatReadingRepairs) {
    build_program();
    write_program(path("A.ROM"));
    const int first_channel = radio_image[bytemap::CHANNEL_DATA_START.offset] * 16;
    radio_image[first_channel + bytemap::CHANNEL_FLAGS] |= 0x01;  // a bit the encoder writes 0
    write_file(path("B.ROM"), format_program_file());
    EXPECT_EQ(run_tool({"check", path("A.ROM")}).out, "");
    const ToolRun r = run_tool({"check", path("B.ROM")});
    EXPECT_EQ(r.status, 0);
    char text[128];
    std::snprintf(text, sizeof text, "byte 0x%03X %02X: warning: read as the programmers read it, the radio is sent %02X",
                  first_channel + bytemap::CHANNEL_FLAGS, radio_image[first_channel + bytemap::CHANNEL_FLAGS],
                  radio_image[first_channel + bytemap::CHANNEL_FLAGS] & 0xFE);
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_NE(run_tool({"check", "--json", path("B.ROM")}).out.find("\"warning\":true"), std::string::npos);
}

}  // namespace
}  // namespace tool_test
