// The rest of the Windows side: console keys as BIOS key words, COM ports'
// open errors, child programs and the clock.
#include <gtest/gtest.h>

// Before <windows.h>, whose PARITY_NONE is a macro.
#include "platform/network_line.hpp"

#include <windows.h>

#include "platform/clock.hpp"
#include "platform/dos.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"
#include "platform/tls_settings.hpp"
#include "platform/whole_files.hpp"
#include "platform/win32/console_keys.hpp"

namespace {

// The braces zero the rest of the record, the virtual scan code included. The scan codes expected
// below therefore cannot come from that field.
KEY_EVENT_RECORD key_event(WORD vk, wchar_t ch, DWORD state = 0) {
    KEY_EVENT_RECORD k{};
    k.bKeyDown = TRUE;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = vk;
    k.uChar.UnicodeChar = ch;
    k.dwControlKeyState = state;
    return k;
}

TEST(ConsoleKeys, KeysBecomeBiosKeyWords) {
    // The high byte of a key word is the scan code and the low byte the character: 0x1E61 is scan
    // code 0x1E with 'a' (0x61). A character without a virtual key has a zero high byte, as in
    // 0x0084, and 0 means the record gives no key.
    const struct {
        const char* name;
        KEY_EVENT_RECORD event;
        KeyWord word;
    } cases[] = {
        {"Esc", key_event(VK_ESCAPE, 0x1B), KEY_ESC},
        {"Enter", key_event(VK_RETURN, '\r'), KEY_ENTER},
        {"keypad Enter", key_event(VK_RETURN, '\r', ENHANCED_KEY), KEY_KEYPAD_ENTER},
        {"Backspace", key_event(VK_BACK, 8), KEY_BACKSPACE},
        {"Up", key_event(VK_UP, 0, ENHANCED_KEY), KEY_UP},
        {"PgDn", key_event(VK_NEXT, 0), KEY_PGDN},
        {"F1", key_event(VK_F1, 0), KEY_F1},
        {"F5", key_event(VK_F5, 0), KEY_F5},
        {"F10", key_event(VK_F10, 0), KEY_F10},
        {"F12", key_event(VK_F12, 0), KEY_F12},
        {"a", key_event('A', 'a'), 0x1E61},
        {"Y", key_event('Y', 'Y', SHIFT_PRESSED), 0x1559},
        {"5", key_event('5', '5'), 0x0635},
        {"Ctrl-C is a key", key_event('C', 3, LEFT_CTRL_PRESSED), 0x2E03},
        {"a-umlaut, code page 437 0x84", key_event(0, 0x00E4), 0x0084},
        {"Shift alone", key_event(VK_SHIFT, 0, SHIFT_PRESSED), 0},
        {"a character outside the code page", key_event(0, 0x20AC), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::win32::key_of_record(c.event), c.word) << c.name;
}

TEST(ComPorts, OpenErrorsNameTheCause) {
    platform::SerialPort port;
    // Relies on the test machine having no port of this number.
    EXPECT_FALSE(port.open("COM199"));
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.error(), "COM199: no such port (not present: is the cable plugged in and its driver installed?)");
    // The error codes are handed in directly, so these wordings are tested without a port that is
    // really in use.
    EXPECT_EQ(platform::serial_open_error("COM3", ERROR_ACCESS_DENIED),
              "COM3: Access is denied (in use by another program, or not this user's)");
    EXPECT_EQ(platform::serial_open_error("COM3", ERROR_SHARING_VIOLATION),
              "COM3: Device or resource busy (in use by another program)");
}

TEST(ComPorts, DefaultDevices) {
    // A null value removes the variable from this process, so a setting on the test machine cannot
    // replace the default name. Ports are counted from 0 here: index 0 is COM1.
    SetEnvironmentVariableA("QD6_COM1", nullptr);
    EXPECT_EQ(platform::serial_device_path(0), "COM1");
    EXPECT_EQ(platform::serial_device_path(1), "COM2");
}

// Winsock lines fail with the reason a user knows, within the time-out.
TEST(NetworkLines, RefusedAndMalformedNames) {
    platform::NetworkLine line;
    // Relies on nothing listening on port 1 of this machine.
    EXPECT_FALSE(line.open("tcp://127.0.0.1:1"));
    EXPECT_EQ(line.error(), "tcp://127.0.0.1:1: Connection refused");
    EXPECT_FALSE(line.is_open());
    // 70000 lies above 65535, so the name itself is refused and the reason is about the port
    // number.
    EXPECT_FALSE(line.open("rfc2217://127.0.0.1:70000"));
    EXPECT_EQ(line.error(), "rfc2217://127.0.0.1:70000: not a port number (1 to 65535)");
}

TEST(ChildPrograms, ExitStatusAndStartFailure) {
    platform::use_headless();
    std::string error;
    // The programmer is named without its extension, as the launcher names it.
    EXPECT_EQ(platform::run_program("C:\\windows\\system32\\cmd", {"cmd", "/c", "exit 3"}, &error), 3) << error;
    // A program that cannot be started gives -1, apart from the child's own exit status such as
    // the 3 above.
    EXPECT_EQ(platform::run_program("C:\\qd6-nowhere\\qd6a", {"qd6a", "-C1"}, &error), -1);
    // A result of 0 from rfind means the error starts with this path, with .exe added. The
    // system's reason after it is not compared.
    EXPECT_EQ(error.rfind("C:\\qd6-nowhere\\qd6a.exe: ", 0), 0u) << error;
    std::string why;
    EXPECT_FALSE(platform::own_directory(&why).empty()) << why;
}

TEST(RealClock, SleepsAtLeastTheTimeAsked) {
    // Drops a clock that may have been set earlier in this process, so that real time is measured.
    platform::set_clock(nullptr);
    for (uint32_t ms : {0u, 2u, 5u}) {
        const uint64_t start = platform::monotonic_ns();
        platform::clock().sleep_ms(ms);
        // The floor is in nanoseconds: 2 ms asks for at least 2000000. There is no upper limit,
        // since a busy system may wake the thread late.
        EXPECT_GE(platform::monotonic_ns() - start, uint64_t{ms} * 1000000u) << ms;
    }
}

}  // namespace

namespace {

TEST(WindowsFleetFiles, ComPortsAreKnownByTheirNumber) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"COM3", "\\\\.\\COM3", true},
        {"com3", "COM3", true},
        {"//./com12", "COM12", true},
        {"COM3", "COM4", false},
    };
    for (const auto& c : cases) {
        const std::string a = platform::file_identity(c.a), b = platform::file_identity(c.b);
        // Checked before the comparison, because two empty identities would count as the same
        // port.
        EXPECT_FALSE(a.empty()) << c.a;
        EXPECT_EQ(a == b, c.same) << c.a << " and " << c.b;
    }
    EXPECT_EQ(platform::file_identity("COM99999999999999999999"), "");  // no crash on a long number
    EXPECT_FALSE(platform::readable_by_others("C:\\"));
}

TEST(WindowsTlsLines, RefusedWithTheReason) {
    for (const char* name : {"tls://depot.example:4001", "rfc2217+tls://127.0.0.1:4001"}) {
        platform::NetworkLine line;
        // Both names are well formed, so the refusal comes from TLS and not from the name.
        EXPECT_FALSE(line.open(name));
        EXPECT_FALSE(line.is_open());
        EXPECT_EQ(line.error(), std::string(name) + ": TLS lines (tls://, rfc2217+tls://) are not available on Windows yet");
    }
    platform::CertificateSummary summary;
    std::string error;
    EXPECT_FALSE(platform::summarize_certificate("C:\\certs\\ca.crt", summary, error));
    // The same reason as for a line, here in brackets after the file name.
    EXPECT_EQ(error, "C:\\certs\\ca.crt: not read (TLS lines (tls://, rfc2217+tls://) are not available on Windows yet)");
}

}  // namespace

namespace {

// The restore command qd6tool prints is typed again into cmd.exe.
TEST(WindowsShellWords, QuotedAsCmdTakesThem) {
    // A space, an ampersand, a quote or an empty word brings quotes; plain backslashes do not.
    // Inside quotes a backslash at the end is doubled, as it would otherwise escape the closing
    // quote, and an inner quote gets a backslash before it. An empty word without quotes would
    // vanish from the command line.
    const struct {
        const char* word;
        const char* shown;
    } cases[] = {
        {"COM3", "COM3"},
        {"C:\\Users\\depot\\AppData\\Local\\qd6\\backups\\x.ROM", "C:\\Users\\depot\\AppData\\Local\\qd6\\backups\\x.ROM"},
        {"C:\\Users\\Depot One\\x.ROM", "\"C:\\Users\\Depot One\\x.ROM\""},
        {"tcp://shelf2:4001", "tcp://shelf2:4001"},
        {"a&b", "\"a&b\""},
        {"C:\\a b\\", "\"C:\\a b\\\\\""},
        {"say \"x\"", "\"say \\\"x\\\"\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::shell_word(c.word), c.shown) << c.word;
}

}  // namespace
