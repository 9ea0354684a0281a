// The family-neutral parts of the radio commands: port listing, backup
// names, the live progress lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "tool/backup.hpp"
#include "tool/fleet_view.hpp"
#include "tool/ports.hpp"

namespace {

// The accepted names are ttyS, ttyUSB or ttyACM followed by digits only. A missing number (ttyS),
// a letter in its place (ttyUSBx) or after it (ttyS0a) is refused, and so is another prefix with a
// good number (ttyAMA0).
TEST(Ports, TakesOnlySerialDeviceNames) {
    struct Case { const char* name; bool listed; } cases[] = {
        {"ttyS0", true}, {"ttyS31", true}, {"ttyUSB0", true}, {"ttyACM12", true},
        {"tty0", false}, {"ttyS", false}, {"ttyUSBx", false}, {"ttyprintk", false}, {"console", false},
        {"ttyAMA0", false}, {"ttyS0a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool::is_listed_tty_name(c.name), c.listed);
    }
}

// One PortInfo is changed step by step, so the order of the checks matters: no access at all, then
// member of the group, then accessible.
TEST(Ports, LineSaysHowToGetAccess) {
    tool::PortInfo usb;
    usb.device = "/dev/ttyUSB0";
    usb.driver = "ftdi_sio";
    usb.vendor_id = "0403";
    usb.product_id = "6001";
    usb.vendor = "FTDI";
    usb.product = "FT232R";
    usb.serial = "A9XK3";
    usb.by_id = "/dev/serial/by-id/usb-FTDI_FT232R_A9XK3-if00-port0";
    usb.group = "dialout";
    EXPECT_EQ(tool::format_ports_text({usb}),
              "/dev/ttyUSB0  driver ftdi_sio  usb 0403:6001  FTDI FT232R  serial A9XK3  "
              "/dev/serial/by-id/usb-FTDI_FT232R_A9XK3-if00-port0  no access (join group dialout)\n");
    usb.in_group = true;
    EXPECT_NE(tool::format_ports_text({usb}).find("(you are in group dialout: log in again)"), std::string::npos);
    // in_group is still true here, so this also shows that access wins over the advice to log in
    // again.
    usb.accessible = true;
    EXPECT_NE(tool::format_ports_text({usb}).find("  ok\n"), std::string::npos);
    EXPECT_NE(tool::format_ports_text({}).find("no serial ports found"), std::string::npos);
    // Windows tells a port another program holds.
    tool::PortInfo com;
    // The remaining fields keep their defaults. The exact match shows that empty fields leave no
    // gaps, and that a port in use gets no advice about groups.
    com.device = "COM3";
    com.in_use = true;
    EXPECT_EQ(tool::format_ports_text({com}), "COM3  in use by another program\n");
}

TEST(Ports, ListAsJson) {
    tool::PortInfo p;
    p.device = "/dev/ttyS0";
    p.accessible = true;
    // Fragments are searched for rather than the whole text, so further fields don't break the
    // test. An empty list must still give a JSON array.
    std::string json = tool::format_ports_json({p});
    EXPECT_NE(json.find("\"device\": \"/dev/ttyS0\""), std::string::npos);
    EXPECT_NE(json.find("\"accessible\": true"), std::string::npos);
    EXPECT_NE(json.find("\"in_use\": false"), std::string::npos);
    EXPECT_EQ(tool::format_ports_json({}), "[]\n");
}

TEST(Ports, NetworkLinesFromThePortsFile) {
    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    auto path = std::filesystem::temp_directory_path() / ("qd6-ports-" + std::to_string(getpid()));
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("# the shelf in the workshop\n\n"
                   "tcp://shelf1:4001  radio 1, raw\n"
                   "  rfc2217://10.0.0.7:4002\n"
                   "/dev/ttyUSB0 not a network line\n"
                   "tcp://noport\n", f);
        std::fclose(f);
    }
    std::vector<std::string> problems;
    std::vector<tool::PortInfo> ports = tool::network_ports_from(path.string(), problems);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].device, "tcp://shelf1:4001");
    EXPECT_EQ(ports[0].note, "radio 1, raw");
    EXPECT_EQ(ports[1].device, "rfc2217://10.0.0.7:4002");
    EXPECT_TRUE(ports[1].network);
    ASSERT_EQ(problems.size(), 2u);
    // rfind(text, 0) == 0 means "starts with". The file, line and entry are fixed, while the
    // wording of the reason is left open.
    EXPECT_EQ(problems[0].rfind(path.string() + ":5: /dev/ttyUSB0: ", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind(path.string() + ":6: tcp://noport: ", 0), 0u) << problems[1];
    EXPECT_EQ(tool::format_ports_text({ports[0]}), "tcp://shelf1:4001  network line (ser2net), not tried  radio 1, raw\n");
    std::filesystem::remove(path);
}

TEST(Ports, ListingThisMachineNeverFails) {
    // What is listed depends on the machine, so only the prefix is checked. With no ports the loop
    // doesn't run and the test passes.
    for (const tool::PortInfo& p : tool::list_serial_ports()) EXPECT_EQ(p.device.rfind("/dev/tty", 0), 0u) << p.device;
}

TEST(Backup, PortNamesStayInsideTheBackupsDirectory) {
    struct Case { const char* port; const char* part; } cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/5", "pts-5"},
        {"pts/5", "pts-5"},
        {"/5", "5"},
        {"/dev/serial/by-id/usb-FTDI_X-if00-port0", "usb-FTDI_X-if00-port0"},
        {"tcp://shelf2:4001", "tcp-shelf2-4001"},
        {"rfc2217://[::1]:4001", "rfc2217----1--4001"},
        {"tcp://../../etc/passwd", "tcp-..-..-etc-passwd"},
        {"..", "port"},
        {"/dev/", "port"},
        {"we ird*name", "we-ird-name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(tool::port_file_part(c.port), c.part);
    }
}

TEST(Backup, PathCarriesDateTimePortAndSerialNumber) {
    // The expected name is written in UTC, so the zone is fixed first; tzset() makes the C library
    // take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 appears as 12 in the file name. The
    // seconds stay 0 from the initialiser and give the final 00 of 083500.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 8;
    t.tm_min = 35;
    std::time_t when = timegm(&t);
    EXPECT_EQ(tool::backup_path("/s/qd6", when, "/dev/ttyUSB3", "123456"),
              "/s/qd6/backups/20261222-083500-ttyUSB3-123456.ROM");
    // A radio without a serial number still gets a name with all its parts.
    EXPECT_EQ(tool::backup_path("/s/qd6", when, "/dev/ttyUSB3", ""),
              "/s/qd6/backups/20261222-083500-ttyUSB3-unknown.ROM");
}

TEST(Backup, StateDirectoryFollowsXdgThenHome) {
    // The values are copied into strings because a later setenv() may invalidate the pointers from
    // getenv(). They are put back at the end so that later tests in this process see the old
    // environment.
    std::string xdg = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_STATE_HOME", "/x/state", 1);
    EXPECT_EQ(tool::state_directory(), "/x/state/qd6");
    setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    setenv("HOME", "/home/dealer", 1);
    EXPECT_EQ(tool::state_directory(), "/home/dealer/.local/state/qd6");
    xdg.empty() ? unsetenv("XDG_STATE_HOME") : setenv("XDG_STATE_HOME", xdg.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
}

TEST(Backup, MakesMissingDirectories) {
    auto root = std::filesystem::temp_directory_path() / ("qd6-backup-" + std::to_string(getpid()));
    // Clears anything left by an earlier process that had the same id.
    std::filesystem::remove_all(root);
    std::string deep = (root / "a" / "b" / "backups").string();
    // An empty string means success and any other text is the error. The second call below shows
    // that an existing directory counts as success.
    EXPECT_EQ(tool::make_directories(deep), "");
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(tool::make_directories(deep), "");
    // An ordinary file as parent makes the call fail for every user, root included, which a test
    // by permissions would not.
    std::filesystem::path file = root / "file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    EXPECT_NE(tool::make_directories((file / "x").string()), "");
    std::filesystem::remove_all(root);
}

TEST(FleetView, LiveLineFitsItsWidth) {
    tool::PortProgress p;
    p.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0";
    p.phase = "writing";
    // 64 of 124 is 51.6 percent, shown cut down to 51. The bar has 20 cells and 20 * 64 / 124 is
    // 10.3, so 10 are filled.
    p.blocks_done = 64;
    p.blocks_total = 124;
    p.retries = 2;
    p.elapsed_s = 6.4;
    std::string line = tool::progress_line(p, 79);
    EXPECT_LE(line.size(), 79u);
    EXPECT_NE(line.find("writing"), std::string::npos);
    EXPECT_NE(line.find("[##########..........]"), std::string::npos);
    EXPECT_NE(line.find(" 51%"), std::string::npos);
    EXPECT_NE(line.find("64/124"), std::string::npos);
    EXPECT_NE(line.find("r2"), std::string::npos);
    EXPECT_EQ(line.rfind("...", 0), 0u);  // a long name keeps its end, where the adapter differs
}

// Runs work on a view that writes to memory and returns all it wrote. The view lives in an inner
// block so that it is gone before its stream is closed; buf and len are only dependable after
// fclose(), and buf must then be freed.
std::string captured(bool live, void (*work)(tool::FleetView&)) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    {
        tool::FleetView view(out, live, {"/dev/ttyUSB0", "/dev/ttyUSB1"});
        work(view);
        view.close();
    }
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Port 1 finishes before port 0, so the tests can tell order of events from order of ports.
void two_ports(tool::FleetView& v) {
    v.set_phase(0, "backup", 128);
    v.set_blocks(0, 10, 0);
    v.set_phase(1, "model check", 5);
    v.finish(1, "MODEL TYPE UNMATCH");
    v.finish(0, "ok");
}

TEST(FleetView, WithoutATerminalOneLinePerPhase) {
    // Lines come in the order of the calls. The set_blocks() call leaves no line, so a log doesn't
    // fill up with block counts.
    EXPECT_EQ(captured(false, two_ports),
              "/dev/ttyUSB0: backup\n/dev/ttyUSB1: model check\n/dev/ttyUSB1: MODEL TYPE UNMATCH\n"
              "/dev/ttyUSB0: ok\n");
}

TEST(FleetView, OnATerminalRedrawsItsLinesInPlace) {
    std::string text = captured(true, two_ports);
    // ESC [ 2 A moves the cursor up two lines, one for each port.
    EXPECT_NE(text.find("\x1b[2A"), std::string::npos);  // back up over the two lines
    EXPECT_EQ(text.find('\t'), std::string::npos);
    // Cutting at the last move up leaves only the final picture, which must hold both results
    // although they came at different times.
    std::string last = text.substr(text.rfind("\x1b[2A"));
    EXPECT_NE(last.find("MODEL TYPE UNMATCH"), std::string::npos);
    EXPECT_NE(last.find("ok"), std::string::npos);
}

// The pictures a live view drew, each as its lines, for a terminal of `size`.
std::vector<std::vector<std::string>> pictures(tool::TermSize size, size_t ports, void (*work)(tool::FleetView&)) {
    std::vector<std::string> names;
    for (size_t i = 0; i < ports; ++i) names.push_back("/dev/ttyUSB" + std::to_string(i));
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    {
        // The callback gives a fixed size in place of the real terminal's, so the layout is the
        // same wherever the test runs.
        tool::FleetView view(out, true, names, [size] { return size; });
        work(view);
        view.close();
    }
    std::fclose(out);
    const std::string text(buf, len);
    std::free(buf);
    std::vector<std::vector<std::string>> all;
    std::vector<std::string>* now = nullptr;
    for (size_t at = 0; at < text.size();) {
        // A picture's lines begin with a carriage return, so an 'A' found before the next one
        // belongs to a cursor move and not to a line's text.
        if (text[at] == '\x1b' && text.compare(at, 2, "\x1b[") == 0 && text.find('A', at) < text.find('\r', at)) {
            // stoul() stops at the 'A', so ESC [ 5 A gives 5. A smaller move than the last
            // picture's height would leave old lines standing, a larger one would overwrite what
            // was above.
            EXPECT_EQ(std::stoul(text.substr(at + 2)), now ? now->size() : 0) << "moves up over the last picture";
            at = text.find('A', at) + 1;
            // Makes the next line open a new picture. The pointer is never kept across an
            // emplace_back(), which may move the elements of all.
            now = nullptr;
            continue;
        }
        if (!now) now = &all.emplace_back();
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        // The return and the closing erase-to-end-of-line code take no room on the screen. Without
        // them, the size of a line is the width it shows.
        if (line.rfind('\r', 0) == 0) line.erase(0, 1);
        if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\x1b[K") == 0) line.resize(line.size() - 3);
        now->push_back(line);
        at = end + 1;
    }
    return all;
}

// Only ports 7 and 9 are left at work, late in the list, so a view that simply showed the first
// rows would miss them.
void ten_ports_two_at_work(tool::FleetView& v) {
    for (size_t p = 0; p < 10; ++p) v.set_phase(p, "backup", 128);
    for (size_t p = 0; p < 10; ++p)
        if (p != 7 && p != 9) v.finish(p, "ok");
}

TEST(FleetView, MorePortsThanRowsShowThePortsAtWorkAndCountTheRest) {
    // Six rows allow five lines. Four of them show ports, the two at work first, and the fifth
    // counts the other six; its "8 of 10 finished" covers all ports, not just the hidden ones.
    const auto all = pictures({6, 80}, 10, ten_ports_two_at_work);
    ASSERT_FALSE(all.empty());
    for (const auto& picture : all) EXPECT_LE(picture.size(), 5u) << "a picture taller than the window scrolls";
    const auto& last = all.back();
    ASSERT_EQ(last.size(), 5u);
    EXPECT_NE(last[0].find("/dev/ttyUSB7"), std::string::npos) << last[0];
    EXPECT_NE(last[1].find("/dev/ttyUSB9"), std::string::npos) << last[1];
    EXPECT_EQ(last[4], "+ 6 more ports; 8 of 10 finished");
}

// Eight ports changing phase as fast as they can: a few pictures in all,
// the last one with every port's result.
void eight_ports_in_a_hurry(tool::FleetView& v) {
    // 20 rounds of 8 ports with two calls each make 320 changes, and the 8 finishes bring it to
    // 328. The phase alternates between rounds, so each set_phase() is a real change.
    for (int round = 0; round < 20; ++round)
        for (size_t p = 0; p < 8; ++p) {
            v.set_phase(p, round % 2 ? "writing" : "backup", 128);
            v.set_blocks(p, round, 0);
        }
    for (size_t p = 0; p < 8; ++p) v.finish(p, p == 3 ? "VERIFY ERROR" : "ok");
}

TEST(FleetView, ChangesComingFastAreDrawnTogetherAndTheLastPictureShowsEveryResult) {
    const auto all = pictures({25, 80}, 8, eight_ports_in_a_hurry);
    ASSERT_FALSE(all.empty());
    // How many pictures appear depends on timing, so only an upper limit is tested. Drawing at
    // every phase change would take at least 160.
    EXPECT_LT(all.size(), 20u) << "328 changes; a picture for each phase before";
    const auto& last = all.back();
    // Eight ports fit in 25 rows, so each has its own line, in port order, and there is no
    // counting line.
    ASSERT_EQ(last.size(), 8u);
    for (size_t p = 0; p < 8; ++p) {
        EXPECT_NE(last[p].find("/dev/ttyUSB" + std::to_string(p)), std::string::npos) << last[p];
        EXPECT_NE(last[p].find(p == 3 ? "VERIFY ERROR" : "ok"), std::string::npos) << last[p];
    }
}

TEST(FleetView, AChangeRightAfterAPictureIsDrawnWithoutAnotherOne) {
    // An assembly line's port says "unplug it" and then waits: the change
    // must reach the terminal without any other port's help.
    int fds[2];
    // A pipe is used here because the output must be read while the view is still open; the memory
    // stream of the other tests is only read after closing.
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* out = fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    std::string seen;
    {
        tool::FleetView view(out, true, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, [] { return tool::TermSize{}; });
        view.set_phase(0, "waiting for a radio", 0);
        // This change follows the first at once, and no further call is made on the view. It must
        // therefore appear without close() or another change to push it out.
        view.set_phase(1, "000123 ok, unplug it", 0);
        // Ten seconds is only the limit for a failing run; the loop ends as soon as the text is
        // seen. The steady clock isn't moved by changes to the system time.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.find("000123 ok, unplug it") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
            struct pollfd p {fds[0], POLLIN, 0};
            // Waiting at most 100 ms at a time lets the loop look at the deadline again even when
            // nothing arrives.
            if (poll(&p, 1, 100) != 1) continue;
            char buf[4096];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            // A read may end in the middle of the message, so the search goes over everything
            // received so far.
            if (n > 0) seen.append(buf, static_cast<size_t>(n));
        }
        EXPECT_NE(seen.find("000123 ok, unplug it"), std::string::npos) << seen;
    }
    // fdopen() took over the writing end, so fclose() closes it and only the reading end is closed
    // by hand. The view is already gone at this point, as it writes to this stream.
    std::fclose(out);
    close(fds[0]);
}

TEST(FleetView, LinesFitANarrowWindow) {
    // A window 50 columns wide allows 49 characters, which leaves the last column free.
    for (const auto& picture : pictures({25, 50}, 2, two_ports))
        for (const std::string& line : picture) EXPECT_LE(line.size(), 49u) << line;
}

}  // namespace
