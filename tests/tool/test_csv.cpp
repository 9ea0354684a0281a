// export-csv and import-csv: the common channel-list layout, with the rows
// the channel page would refuse reported by their row number.
#include "tool/tool_fixture.hpp"

#include "image/model.hpp"

namespace tool_test {
namespace {

constexpr const char* HEADER =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,Skip,Comment,URCALL\n";

// Imports lists through the tool itself, as a user would, and judges them by exit status, error
// text and the files written.
class CsvTest : public ToolTest {
protected:
    // The rows (after the header) imported as group 1 onto the fixture's program, BASE.ROM.
    ToolRun import_onto_base(const std::string& rows) {
        write_file(path("list.csv"), std::string(HEADER) + rows);
        // Built anew on each call, so no test sees another's changes to the base.
        build_program();
        write_program(path("BASE.ROM"));
        return run_tool({"import-csv", path("list.csv"), "--group", "1", "--base", path("BASE.ROM"), "-o", path("OUT.ROM")});
    }
};

// One bad row is enough to hold back the whole file. 146.52 MHz lies below the 400 MHz limit, and
// 451130 kHz / 12.5 kHz = 36090.4 is not a whole number of steps. Both rows must be reported in
// the same run, so the import may not stop at the first.
TEST_F(CsvTest, RowsOutOfBandOrOffTheRasterAreReportedAndNothingIsWritten) {
    const ToolRun r = import_onto_base("1,DEPOT,451.125000,+,5.000000,TSQL,88.5,88.5,023,NN,FM,12.5,,,x\n"
                                       "2,FAR,146.520000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,\n"
                                       "3,ODD,451.130000,,0.000000,,88.5,88.5,023,NN,FM,12.5,,,\n"
                                       "4,\"TOWN, E\",451.150000,split,456.150000,DTCS,88.5,88.5,25,RN,FM,12.5,,,\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("list.csv:3: Frequency 146.520000: LIMIT ERROR, allowed 400.00000 to 520.00000 MHz"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("list.csv:4: Frequency 451.130000: STEP ERROR, allowed multiples of 12.50 kHz"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("list.csv:2:"), std::string::npos);
    EXPECT_EQ(r.err.find("list.csv:5:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
}

TEST_F(CsvTest, RowsBecomeTheGroupsChannelsWithTheirTones) {
    const ToolRun r = import_onto_base("1,DEPOT,451.125000,+,5.000000,TSQL,88.5,88.5,023,NN,FM,12.5,,,\n"
                                       "2,BASE,451.150000,-,1.000000,Tone,100.0,88.5,023,NN,FM,12.5,,,\n"
                                       "3,\"TOWN, E\",451.175000,split,456.175000,DTCS,88.5,88.5,25,RN,FM,12.5,,,\n"
                                       "4,RXONLY,451.200000,off,0,,88.5,88.5,023,NN,FM,12.5,,,\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const ToolRun show = run_tool({"show", path("OUT.ROM")});
    // The offset is added for "+" (451.125 + 5 = 456.125), subtracted for "-" (451.150 - 1 =
    // 450.150), and is the transmit frequency itself for "split"; "off" leaves the channel without
    // transmit. TSQL sets the tone both ways, Tone for transmit only. In the polarity RN the first
    // letter belongs to transmit, hence 025I there and 025N on receive.
    for (const char* row : {"1   451.12500  456.12500  C 88.5    C 88.5", "2   451.15000  450.15000  C NO TONE C 100.0",
                            "3   451.17500  456.17500  D 025N    D 025I", "4   451.20000  OFF        -         -"})
        EXPECT_NE(show.out.find(row), std::string::npos) << row << "\n" << show.out;
    // And back: the channels read the same from the exported list.
    const ToolRun exported = run_tool({"export-csv", path("OUT.ROM"), "--group", "1", "-o", path("back.csv")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The exported list goes back onto the program it came from, so any field that export or
    // import alters shows up in the diff.
    ASSERT_EQ(run_tool({"import-csv", path("back.csv"), "--group", "1", "--base", path("OUT.ROM"), "-o", path("AGAIN.ROM")}).status, 0);
    const ToolRun d = run_tool({"diff", path("OUT.ROM"), path("AGAIN.ROM")});
    EXPECT_EQ(d.status, 0) << d.out;
    // Only a family with channel tags can store the name, and the export has to quote it again
    // because of its comma.
    if (program_family().has_channel_tags) {
        EXPECT_NE(read_file(path("back.csv")).find("\"TOWN, E\""), std::string::npos);
    }
}

TEST_F(CsvTest, MoreRowsThanTheGroupHoldsAreReported) {
    std::string csv = HEADER;
    // One row more than the family's limit, so exactly the last row has no room.
    const int rows = program_family().channel_number_limit + 1;
    for (int i = 0; i < rows; ++i) {
        char line[96];
        // Steps of 6.25 kHz from 440 MHz (440.00000, 440.00625, 440.01250) keep the frequencies
        // distinct and on the 6.25 kHz raster the row names, so the row count is what gets
        // refused.
        std::snprintf(line, sizeof line, "%d,,%.6f,,0,,88.5,88.5,023,NN,FM,6.25,,,\n", i + 1, 440.0 + i * 0.00625);
        csv += line;
    }
    write_file(path("many.csv"), csv);
    const ToolRun r = run_tool({"import-csv", path("many.csv"), "--group", "1", "-o", path("OUT.ROM")});
    EXPECT_EQ(r.status, 1);
    // The last row stands on line rows + 1 because of the header.
    EXPECT_NE(r.err.find("many.csv:" + std::to_string(rows + 1) + ": no room for another channel"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
}

// A channel list carries frequencies, tones and names only: a row whose
// Location is a channel of the base group keeps the rest of that channel.
TEST_F(CsvTest, ARowKeepsWhatTheListDoesNotCarryFromTheBaseChannelOfItsLocation) {
    // Location chooses the base channel to keep settings from, not the place in the new group:
    // rows 3, 1 and 99 become channels 1, 2 and 3 in list order. The names are left empty, so the
    // tag DEPOT expected below can only come from the base. No base channel answers to 99, so that
    // row's other settings are all OFF.
    const ToolRun r = import_onto_base("3,,460.012500,+,5.000000,,88.5,88.5,023,NN,FM,12.5,,,\n"
                                       "1,,451.125000,+,5.000000,TSQL,88.5,88.5,023,NN,FM,12.5,,,\n"
                                       "99,,451.250000,,0,,88.5,88.5,023,NN,FM,12.5,,,\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string shown = run_tool({"show", path("OUT.ROM")}).out;
    // RX, TX, tones, then TOT TIT BLO TLO PWR SEL EMG, and the tag (family A)
    // or priority and memory channel (family D).
    const char* rows[] = {
        program_family().has_channel_tags ? "1   460.01250  465.01250  -         -         OFF  OFF  ON   OFF  ON   OFF  OFF  DEPOT"
                                          : "1   460.01250  465.01250  -         -         OFF  OFF  ON   OFF  ON   OFF  OFF  PRI2  OFF",
        program_family().has_channel_tags ? "2   451.12500  456.12500  C 88.5    C 88.5    ON   ON   OFF  OFF  OFF  1    ON"
                                          : "2   451.12500  456.12500  C 88.5    C 88.5    ON   ON   OFF  OFF  OFF  1    ON   PRI1  ON",
        "3   451.25000  451.25000  -         -         OFF  OFF  OFF  OFF  OFF  OFF  OFF",
    };
    for (const char* row : rows) EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
}

TEST_F(CsvTest, AKeptSettingTheRowNoLongerAllowsIsReported) {
    // Base channel 1 has selcall, which a channel with DCS codes may not have.
    const ToolRun r = import_onto_base("1,,451.125000,+,5.000000,DTCS,88.5,88.5,023,NN,FM,12.5,,,\n");
    // The row is sound by itself; only together with the kept setting is it refused, and that
    // stops the import like any other bad row.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("list.csv:2: group 1 channel 1 selcall_menu: ON: "), std::string::npos) << r.err;
    // The list has no selcall column, so the message must say where the setting came from.
    EXPECT_NE(r.err.find("(kept from the base program's channel 1)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
}

}  // namespace
}  // namespace tool_test
