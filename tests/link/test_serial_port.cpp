// The serial port of the platform layer, on real pseudo-terminals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial.hpp"

namespace {

// A pseudo-terminal pair: the test plays the far end on the master.
struct Pty {
    // -1 stands for no descriptor, both before the master is opened and after hang_up().
    int master = -1;
    std::string path;
    // When a step fails the path stays empty, which is how a test learns that it has no terminal.
    // O_CLOEXEC keeps the master out of programs started meanwhile; a copy there would hold the
    // line up after hang_up().
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        char name[128];
        if (ptsname_r(master, name, sizeof name) == 0) path = name;
    }
    ~Pty() { hang_up(); }
    // Closing the master is what the port sees as a disconnected device. Setting -1 lets the
    // destructor run after an explicit call without closing a descriptor number that may have been
    // given out again.
    void hang_up() {
        if (master >= 0) ::close(master);
        master = -1;
    }
};

// The process number keeps test runs going on at the same time from sharing a file.
std::string temp_path(const char* name) {
    return ::testing::TempDir() + name + std::to_string(getpid());
}

TEST(SerialPort, SetsTheLineUpAndRestoresItOnClose) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // This second descriptor is the test's view of the line's settings, and it keeps the device
    // side open across the port's close. It is opened first because the port takes the line
    // exclusively, after which an ordinary user's open is refused.
    int keeper = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper, 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(keeper, &before), 0);
    // Each setting here is the opposite of what the port needs: cooked input, echo, flow control,
    // one stop bit, 1200 baud. Both the change on open and the return on close therefore show.
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST;
    before.c_cflag &= ~CSTOPB;
    cfsetispeed(&before, B1200);
    cfsetospeed(&before, B1200);
    ASSERT_EQ(tcsetattr(keeper, TCSANOW, &before), 0);

    {
        // The port lives in a block of its own and is not closed by hand, so it is the destructor
        // that has to restore the settings.
        platform::SerialPort port;
        ASSERT_TRUE(port.open(pty.path)) << port.error();
        struct termios t {};
        ASSERT_EQ(tcgetattr(keeper, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), B9600);
        EXPECT_EQ(cfgetispeed(&t), B9600);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // Two stop bits, with the start bit, eight data bits and no parity, make 11 bits on the
        // line for each byte.
        EXPECT_NE(t.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, possibly
        // nothing. Waiting is left to wait_readable().
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
    }  // closed here

    struct termios after {};
    ASSERT_EQ(tcgetattr(keeper, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), B1200);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_iflag & IXON, 0u);
    EXPECT_EQ(after.c_cflag & CSTOPB, 0u);
    ::close(keeper);
}

TEST(SerialPort, SecondOpenOfTheSamePortIsRefused) {
    Pty pty;
    platform::SerialPort first, second;
    ASSERT_TRUE(first.open(pty.path)) << first.error();
    EXPECT_FALSE(second.open(pty.path));
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(second.error(), pty.path + ": Device or resource busy (in use by another program)");
    // The object whose open was refused is used again here: a failed open must leave it fit for
    // another try once the holder has gone.
    first.close();
    EXPECT_TRUE(second.open(pty.path)) << second.error();
}

TEST(SerialPort, ExclusiveUseEndsWithTheClose) {
    // The simulated radio keeps its end of the pseudo-terminal open, so the
    // line outlives the programmer's close; left exclusive, every later open
    // by an ordinary user (the next operation, the next programmer) would be
    // refused as busy.
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // Has to be opened before the port marks the terminal exclusive. The mark belongs to the
    // terminal and not to a descriptor, so it can be read from here.
    int keeper = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper, 0);
    // Neither 0 nor 1, so a value the ioctl did not fill in cannot be taken for an answer.
    int exclusive = -1;
    {
        platform::SerialPort port;
        ASSERT_TRUE(port.open(pty.path)) << port.error();
        ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1) << "taken alone while open";
        port.close();
        ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "given back by close";

        ASSERT_TRUE(port.open(pty.path)) << port.error();
        platform::SerialPort refused;
        // The failed open must clean up after itself without clearing the exclusive mark, which
        // belongs to the port that holds the line.
        EXPECT_FALSE(refused.open(pty.path));
        ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1) << "a refused open leaves the holder's mark alone";
    }  // and by the destructor
    ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(keeper);
}

// A pseudo-terminal with a descriptor of the test's on the device, set to
// settings of its own: cooked, at `speed`.
struct WatchedLine {
    Pty pty;
    int keeper = -1;
    speed_t speed;
    // pty is declared before keeper and so is complete when its path is used here. If the open
    // fails, keeper stays -1 for the test to check.
    explicit WatchedLine(speed_t s) : speed(s) {
        keeper = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
        struct termios t {};
        if (keeper < 0 || tcgetattr(keeper, &t) != 0) return;
        t.c_lflag |= ICANON | ECHO;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        tcsetattr(keeper, TCSANOW, &t);
    }
    ~WatchedLine() {
        if (keeper >= 0) ::close(keeper);
    }
    // Reads the speed through keeper, so it works whether the port under test is open, closed or
    // restored.
    speed_t speed_now() const {
        struct termios t {};
        tcgetattr(keeper, &t);
        return cfgetospeed(&t);
    }
    // Gives 1 while the terminal is marked exclusive, 0 when it is not, and -1 when the question
    // itself failed.
    int exclusive() const {
        int x = -1;
        ioctl(keeper, TIOCGEXCL, &x);
        return x;
    }
};

// What the handlers of the signals that end the program do: every port still
// open gets the settings it had before the open and loses this program's
// exclusive mark; a port closed already is not touched again.
TEST(SerialPort, RestoreForTheEndGivesEveryOpenPortBack) {
    // Three different speeds, none of them the port's 9600, show up settings restored to the wrong
    // line. The elements are built in place; a copied WatchedLine would close the same descriptors
    // twice.
    WatchedLine lines[] = {WatchedLine(B1200), WatchedLine(B2400), WatchedLine(B4800)};
    // Declared after the lines and so destroyed before them: the terminals still exist when the
    // ports close.
    platform::SerialPort ports[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(lines[i].keeper, 0);
        ASSERT_TRUE(ports[i].open(lines[i].pty.path)) << ports[i].error();
        ASSERT_EQ(lines[i].speed_now(), B9600);
        ASSERT_EQ(lines[i].exclusive(), 1);
    }
    // The middle port is closed, so the restore has to pass over one between two that are open.
    // B300 below differs from both the 2400 saved at the open and the 9600 set by it, so any late
    // touch shows.
    ports[1].close();
    // Another program sets the closed line up its own way.
    struct termios other {};
    ASSERT_EQ(tcgetattr(lines[1].keeper, &other), 0);
    cfsetospeed(&other, B300);
    cfsetispeed(&other, B300);
    ASSERT_EQ(tcsetattr(lines[1].keeper, TCSANOW, &other), 0);

    platform::restore_serial_ports_for_exit();

    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].speed_now(), lines[i].speed);
        EXPECT_EQ(lines[i].exclusive(), 0);
    }
    EXPECT_EQ(lines[1].speed_now(), B300) << "a closed port is not ours to restore";
}

// Ports opened and closed in threads at once, as a tool that programs several
// radios does: the ones open at the end are all restored.
TEST(SerialPort, RestoreForTheEndCoversPortsOfEveryThread) {
    constexpr int THREADS = 8, CYCLES = 40;
    std::vector<std::unique_ptr<WatchedLine>> lines;
    // The vector holds pointers, so its growth moves those and never a WatchedLine, whose
    // destructor would close descriptors still in use.
    for (int i = 0; i < THREADS; ++i) lines.push_back(std::make_unique<WatchedLine>(B1200));
    platform::SerialPort ports[THREADS];
    std::vector<std::thread> threads;
    // Threads count failures here, and the test's own thread asserts on the total; an ASSERT
    // inside the lambda would end just the lambda.
    std::atomic<int> failures{0};
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            for (int c = 0; c < CYCLES; ++c) {
                if (!ports[i].open(lines[i]->pty.path)) ++failures;
                // The last round, c = 39, leaves the port open. After 320 opens in all, eight
                // ports are left for the restore to find.
                if (c + 1 < CYCLES) ports[i].close();
            }
        });
    // All threads must have ended before the restore, so that the set of open ports no longer
    // changes while it is worked through.
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);
    platform::restore_serial_ports_for_exit();
    for (int i = 0; i < THREADS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]->speed_now(), B1200);
        EXPECT_EQ(lines[i]->exclusive(), 0);
    }
}

TEST(SerialPort, DeviceThatCannotBeOpenedGivesTheReason) {
    std::string file = temp_path("qd6_not_a_tty_");
    { std::ofstream(file) << "x"; }
    // The three cases fail at different points: no such path, a file that opens but is no
    // terminal, and a directory, which cannot be opened for writing.
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {"/nonexistent/ttyUSB0", "/nonexistent/ttyUSB0: No such file or directory"},
        {file, file + ": not a serial port"},
        {"/", "/: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::SerialPort port;
        EXPECT_FALSE(port.open(c.path));
        EXPECT_FALSE(port.is_open());
        EXPECT_EQ(port.error(), c.error);
    }
    std::remove(file.c_str());
}

// A group other than root that this user may give a file to: dialout when
// allowed (root, or a member), else one of the user's own groups; the message
// names whichever group the device has. "" when there is none.
std::string group_to_give(const std::string& file) {
    // A chown() that succeeds both proves the permission and does the work: the file has the group
    // when the name is returned. The user id -1 leaves the owner as it is.
    if (struct group* dialout = getgrnam("dialout"); dialout && chown(file.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) == 0)
        return "dialout";
    // The first getgroups() call just counts. With 3 groups the vector gets 4 places and 3 are
    // asked for; the spare one keeps it from being empty when there are none.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
    const int n = getgroups(static_cast<int>(groups.size()) - 1, groups.data());
    groups.resize(static_cast<size_t>(std::max(n, 0)));
    // The effective group need not be in the list getgroups() returns, so it is added as one more
    // candidate.
    groups.push_back(getegid());
    for (gid_t gid : groups) {
        struct group* g = getgrgid(gid);
        // A group number without a name gives a null entry and is passed over, as is root's group
        // 0. The name is copied into the returned string before another lookup can overwrite it.
        if (g && gid != 0 && chown(file.c_str(), static_cast<uid_t>(-1), gid) == 0) return g->gr_name;
    }
    return "";
}

TEST(SerialPort, PermissionErrorNamesTheGroupToJoin) {
    std::string file = temp_path("qd6_tty_");
    { std::ofstream(file) << "x"; }
    // Has to run before the messages are asked for, because it is what gives the file the group
    // the first message names.
    const std::string group = group_to_give(file);
    if (group.empty()) {
        std::remove(file.c_str());
        GTEST_SKIP() << "this user may give a file to no group but root";
    }
    EXPECT_EQ(platform::serial_open_error(file, EACCES), file + ": Permission denied (join group " + group + ")");
    // The same file with another error number gets no advice about groups: the text follows the
    // number passed in, not a new attempt to open the file.
    EXPECT_EQ(platform::serial_open_error(file, ENOENT), file + ": No such file or directory");
    std::remove(file.c_str());
}

TEST(SerialPort, DevicePathOfEachComPort) {
    struct Case {
        int port;
        const char* com1;
        const char* com2;
        const char* path;
    } cases[] = {
        {0, nullptr, nullptr, "/dev/ttyS0"},
        {1, nullptr, nullptr, "/dev/ttyS1"},
        {0, "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB0"},
        {1, "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB1"},
        {0, "", nullptr, "/dev/ttyS0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both variables are set or cleared for every case, so nothing remains from the one
        // before. A null in the table means unset; an empty value must lead to the default device
        // just as unset does.
        if (c.com1) setenv("QD6_COM1", c.com1, 1); else unsetenv("QD6_COM1");
        if (c.com2) setenv("QD6_COM2", c.com2, 1); else unsetenv("QD6_COM2");
        EXPECT_EQ(platform::serial_device_path(c.port), c.path);
    }
    unsetenv("QD6_COM1");
    unsetenv("QD6_COM2");
}

TEST(SerialPort, BytesPassBothWays) {
    Pty pty;
    platform::SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.error();
    uint8_t buf[64];
    // Returns 0 for a line that is up but quiet; a line that has gone gives -1, as
    // HangUpIsSeenAtOnce checks.
    EXPECT_EQ(port.read_some(buf, sizeof buf), 0) << "nothing waiting";
    EXPECT_EQ(port.wait_readable(20), platform::SerialWait::timed_out);

    // A whole frame of 8 bytes: the start byte, the six characters "140000" and CR. The CR would
    // reach the far end changed if output processing were still on.
    const uint8_t frame[] = {0x01, '1', '4', '0', '0', '0', '0', 0x0D};
    ASSERT_TRUE(port.write_all(frame, sizeof frame));
    uint8_t got[16];
    ASSERT_EQ(::read(pty.master, got, sizeof got), static_cast<ssize_t>(sizeof frame));
    EXPECT_EQ(std::memcmp(got, frame, sizeof frame), 0);

    ASSERT_EQ(::write(pty.master, "140\r", 4), 4);
    ASSERT_EQ(port.wait_readable(5000), platform::SerialWait::readable);
    EXPECT_EQ(port.read_some(buf, sizeof buf), 4);
    EXPECT_EQ(std::memcmp(buf, "140\r", 4), 0);
}

TEST(SerialPort, EveryByteValuePassesUnchangedBothWays) {
    // Raw means raw: no CR/LF mapping, no XON/XOFF, no signal or editing
    // characters, no parity marks, no stripping of bit 7.
    Pty pty;
    platform::SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.error();
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);

    ASSERT_EQ(::write(pty.master, all, sizeof all), static_cast<ssize_t>(sizeof all));
    // Twice the room needed, so that bytes added on the way can show in the count: a doubled 0xFF
    // could make it 257 instead of 256.
    uint8_t in[512];
    size_t got = 0;
    // The bytes may come in several pieces, so they are gathered until all 256 are in or the line
    // stays quiet for five seconds.
    while (got < sizeof all && port.wait_readable(5000) == platform::SerialWait::readable) {
        long n = port.read_some(in + got, sizeof in - got);
        ASSERT_GE(n, 0);
        got += static_cast<size_t>(n);
    }
    ASSERT_EQ(got, sizeof all) << "received";
    EXPECT_EQ(std::memcmp(in, all, sizeof all), 0) << "received";

    ASSERT_TRUE(port.write_all(all, sizeof all));
    got = 0;
    while (got < sizeof all) {
        ssize_t n = ::read(pty.master, in + got, sizeof in - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ASSERT_EQ(got, sizeof all) << "sent";
    EXPECT_EQ(std::memcmp(in, all, sizeof all), 0) << "sent";
}

TEST(SerialPort, HangUpIsSeenAtOnce) {
    Pty pty;
    platform::SerialPort port;
    ASSERT_TRUE(port.open(pty.path)) << port.error();
    pty.hang_up();
    // The limit is a full minute, yet the hang-up itself has to end the wait, with gone and not
    // timed_out.
    EXPECT_EQ(port.wait_readable(60000), platform::SerialWait::gone);
    EXPECT_TRUE(port.gone());
    uint8_t buf[4] = {};
    EXPECT_EQ(port.read_some(buf, sizeof buf), -1);
    EXPECT_FALSE(port.write_all(buf, sizeof buf));
    EXPECT_EQ(port.error(), pty.path + ": device disconnected");
}

}  // namespace
