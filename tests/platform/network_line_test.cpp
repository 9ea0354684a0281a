// The network line against small servers inside the test, on 127.0.0.1: the
// names it takes, a refused and an unreachable port, an RFC 2217 server that
// does not take the settings, every byte value both ways, a dropped
// connection, the named line before it is opened and after it is closed.
#include "platform/named_line.hpp"
#include "platform/network_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/telnet.hpp"
#include "support/net_support.hpp"

namespace {

using namespace net_support;
namespace telnet = platform::telnet;

// Starts with ": " because the tests append it to the URL and compare the sum with the whole of
// error(), so any extra detail in the message would fail them.
const std::string NOT_TAKEN = ": the port does not take 9600 baud, 8 data bits, 2 stop bits";

const std::string DO_COM_PORT = rfc2217_greeting();
const std::string ALL_TAKEN = rfc2217_answers(2);
// The argument is the number of stop bits the server claims to have set: 2 is what the line asks
// for, 1 must make open() fail.
const std::string ONE_STOP_BIT = rfc2217_answers(1);

// The byte at index i has the value i, with NUL first and 0xFF last, so callers must pass size()
// along and not rely on a terminator.
std::string all_byte_values() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}
// Gives the wire form of the data: 0xFF is written twice, so the 256 bytes of all_byte_values()
// become 257.
std::string escaped(const std::string& data) {
    std::string s;
    for (char c : data) {
        s += c;
        // Without the cast a signed char of 0xFF would compare as -1 and never equal IAC.
        if (static_cast<uint8_t>(c) == telnet::IAC) s += c;
    }
    return s;
}

// Reads from the line until `n` data bytes came or it failed.
std::string read_from_line(platform::SerialLine& line, size_t n) {
    std::string got;
    while (got.size() < n) {
        // The 5000 ms hold for each wait, not for the whole read. A timeout ends the loop with
        // what has come so far, and the caller's comparison then shows what is short.
        if (line.wait_readable(5000) != platform::SerialWait::readable) break;
        uint8_t buf[256];
        long r = line.read_some(buf, sizeof buf);
        // Only a negative result ends the loop. Zero adds no data and leads to another wait, so a
        // read that yields nothing for the caller is not taken for a failure.
        if (r < 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
    }
    // Can be longer than `n`, since a read may take up to 256 bytes however few are still wanted;
    // a surplus thus shows up in the comparison.
    return got;
}

TEST(NetworkLineName, TakesHostAndPortApart) {
    struct Case {
        const char* name;
        bool network;
        bool ok;
        bool rfc2217;
        // Without the brackets of an IPv6 address: "[::1]:65535" gives host "::1" and port
        // "65535". Unbracketed, "::1:4001" is turned down as not HOST:PORT.
        const char* host;
        const char* port;
        const char* error;
    } cases[] = {
        {"tcp://192.168.1.20:4001", true, true, false, "192.168.1.20", "4001", ""},
        {"rfc2217://shelf3.depot.lan:3001", true, true, true, "shelf3.depot.lan", "3001", ""},
        {"RFC2217://[::1]:65535", true, true, true, "::1", "65535", ""},
        {"Tcp://h:1", true, true, false, "h", "1", ""},
        {"tcp://host", true, false, false, "", "", "not HOST:PORT"},
        {"tcp://:4001", true, false, false, "", "", "not HOST:PORT"},
        {"tcp://::1:4001", true, false, false, "", "", "not HOST:PORT"},
        {"rfc2217://[::1]4001", true, false, false, "", "", "not HOST:PORT"},
        {"tcp://user@host:4001", true, false, false, "", "", "not HOST:PORT"},
        {"tcp://host:0", true, false, false, "", "", "not a port number (1 to 65535)"},
        {"tcp://host:65536", true, false, false, "", "", "not a port number (1 to 65535)"},
        {"tcp://host:40x1", true, false, false, "", "", "not a port number (1 to 65535)"},
        {"tcp://host:4001/", true, false, false, "", "", "not a port number (1 to 65535)"},
        {"/dev/ttyUSB0", false, false, false, "", "", "not tcp://HOST:PORT or rfc2217://HOST:PORT"},
        {"telnet://host:23", false, false, false, "", "", "not tcp://HOST:PORT or rfc2217://HOST:PORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::is_network_line_name(c.name), c.network);
        platform::NetworkAddress a;
        std::string error;
        EXPECT_EQ(platform::parse_network_line_name(c.name, a, error), c.ok);
        // The address is compared only after a success and the error only after a failure; what a
        // failed parse leaves in the address is not laid down here.
        if (c.ok) {
            EXPECT_EQ(a.rfc2217, c.rfc2217);
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    // The parser's error does not contain the name; open() puts it in front, so the user sees
    // which line was meant.
    platform::NetworkLine line;
    EXPECT_FALSE(line.open("tcp://host"));
    EXPECT_EQ(line.error(), "tcp://host: not HOST:PORT");
}

TEST(NetworkLine, RefusedPortGivesTheSystemsReason) {
    // Keeping the port bound stops another program from listening on it during the test, which
    // would turn the refusal into a connection.
    LocalSocket bound(false);  // holds the port, accepts nothing
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        const std::string url = local_url(scheme, bound.port());
        // Uses NamedLine and not NetworkLine, so this also checks that both schemes are passed on
        // to the network line and that its error comes back unchanged.
        platform::NamedLine line;
        EXPECT_FALSE(line.open(url));
        EXPECT_FALSE(line.is_open());
        EXPECT_EQ(line.error(), url + ": Connection refused");
    }
}

TEST(NetworkLine, UnknownHostGivesTheResolversReason) {
    platform::NetworkLine line;
    // The top-level domain .invalid is reserved and never registered, so the lookup fails whatever
    // network the test runs on.
    EXPECT_FALSE(line.open("tcp://no-such-host.invalid:4001"));
    EXPECT_EQ(line.error().rfind("tcp://no-such-host.invalid:4001: ", 0), 0u) << line.error();
    // The resolver's wording differs between systems, so the test asks only for some text after
    // the name.
    EXPECT_GT(line.error().size(), std::string("tcp://no-such-host.invalid:4001: ").size());
}

TEST(NetworkLine, HostThatNeverAnswersTimesOut) {
    // A listener whose queue is full drops every further connection request
    // unanswered, as a host behind a silent firewall does.
    LocalSocket full(true, 0);
    // This connection takes up the queue and is never accepted. It has to stay open until the line
    // has given up, or a place could come free and the open succeed.
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(full.port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    const std::string url = local_url("tcp", full.port());
    platform::NetworkLine line;
    EXPECT_FALSE(line.open(url));
    // The text is the system's own for ETIMEDOUT; how long the line waits before it gives up is
    // not checked.
    EXPECT_EQ(line.error(), url + ": Connection timed out");
    ::close(filler);
}

TEST(NetworkLine, Rfc2217ServerThatDoesNotTakeTheSettingsIsRefused) {
    const std::string silent = "the server does not answer the serial settings (RFC 2217)";
    struct Case {
        const char* name;
        std::string greeting;
        // The flow control case drops the last 7 bytes of ALL_TAKEN, the length of one answer with
        // a one-byte value (IAC, SB, option, command, value, IAC, SE), and puts command 105 with
        // value 3 there. The other answers stay good, so this one alone must cause the refusal.
        std::string answers;
        std::string error;  // after "URL"
    } cases[] = {
        {"one stop bit", DO_COM_PORT, ONE_STOP_BIT, NOT_TAKEN},
        {"hardware flow control", DO_COM_PORT, ALL_TAKEN.substr(0, ALL_TAKEN.size() - 7) + com_port_sb(105, "\x03"),
         NOT_TAKEN},
        {"no answers", DO_COM_PORT, "", ": " + silent},
        {"a plain telnet server", chars({telnet::IAC, telnet::DONT, telnet::OPT_COM_PORT}), "",
         ": the server does not take serial settings (RFC 2217)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain telnet server hears no settings; it waits for the close.
        Rfc2217StandIn server(c.greeting, c.answers);
        platform::NamedLine line;
        EXPECT_FALSE(line.open(server.url()));
        // A connection that was made but whose settings were refused must not be left open: the
        // caller sees the same closed line as after a refused connection.
        EXPECT_FALSE(line.is_open());
        EXPECT_EQ(line.error(), server.url() + c.error);
    }
}

TEST(NetworkLine, ServerThatClosesAtOnceIsQuoted) {
    LocalSocket listener;
    // Runs beside the test because open() on an rfc2217 name returns only once the server has
    // answered or gone; accepting after open() in the same thread would come too late.
    std::thread server([&] {
        int fd = listener.accept_within(5000);
        write_bytes(fd, "Port's device already in use\r\n");
        ::close(fd);
    });
    const std::string url = local_url("rfc2217", listener.port());
    platform::NetworkLine line;
    EXPECT_FALSE(line.open(url));
    // The server's plain text is quoted without its CR LF, so the message stays on one line.
    EXPECT_EQ(line.error(), url + ": the server closed the connection (Port's device already in use)");
    // A std::thread destroyed while joinable ends the program, and this one uses `listener` by
    // reference. The checks above are EXPECT and not ASSERT, so that a failure still gets here.
    server.join();
}

TEST(NetworkLine, RawLinePassesEveryByteValueBothWays) {
    LocalSocket listener;
    const std::string url = local_url("tcp", listener.port());
    platform::NamedLine line;
    // Succeeds before accept is called: the system completes the connection as soon as it is in
    // the listener's queue, so no server thread is needed.
    ASSERT_TRUE(line.open(url)) << line.error();
    EXPECT_TRUE(line.is_network());
    // A raw line has no way to pass serial settings on, yet configure() must succeed, so that
    // callers can treat it like any other line.
    EXPECT_TRUE(line.configure());
    int far = listener.accept_within(5000);
    ASSERT_GE(far, 0);
    const std::string all = all_byte_values();
    ASSERT_TRUE(line.write_all(reinterpret_cast<const uint8_t*>(all.data()), all.size()));
    // Asks for one byte more than was sent. If 0xFF were doubled as in telnet, 257 bytes would
    // come and the comparison fail; when all is well the read runs into its 500 ms limit.
    EXPECT_EQ(read_bytes(far, all.size() + 1, 500), all) << "raw: nothing added";
    ASSERT_TRUE(write_bytes(far, all));
    EXPECT_EQ(read_from_line(line, all.size()), all);
    ::close(far);
}

TEST(NetworkLine, Rfc2217LineEscapesBothWaysAndKeepsTelnetOutOfTheData) {
    const std::string all = all_byte_values();
    std::string heard_data, heard_answer;
    Rfc2217StandIn server(DO_COM_PORT, ALL_TAKEN, [&](int fd) {
        // Takes 257 bytes, the escaped length, before it sends anything, so the two directions are
        // checked one after the other.
        heard_data = read_bytes(fd, escaped(all).size(), 5000);
        // The data with telnet commands among it: a NOP, a modem-state notice,
        // an offer the client agrees to.
        const std::string e = escaped(all);
        // The cuts at 100 and 150 fall among values below 0xFF, where escaped and plain offsets
        // are the same, so no doubled IAC is torn apart. The commands land between the values 99
        // and 100 and between 149 and 150.
        write_bytes(fd, e.substr(0, 100) + chars({telnet::IAC, 241}) + e.substr(100, 50) + com_port_sb(107, "\x30") +
                            chars({telnet::IAC, telnet::WILL, telnet::OPT_SGA}) + e.substr(150));
        // Three bytes are one complete answer to an offer: IAC, verb, option.
        heard_answer = read_bytes(fd, 3, 5000);
        read_until(fd, "", 5000);
    });
    {
        platform::NamedLine line;
        ASSERT_TRUE(line.open(server.url())) << line.error();
        EXPECT_TRUE(line.configure());
        ASSERT_TRUE(line.write_all(reinterpret_cast<const uint8_t*>(all.data()), all.size()));
        // Exactly the 256 values must come out: the doubled 0xFF as one byte, and nothing of the
        // three commands in between.
        EXPECT_EQ(read_from_line(line, all.size()), all);
        // The client answered the offer while reading.
        for (int i = 0; i < 100 && heard_answer.empty(); ++i) line.wait_readable(10);
    }
    server.join();
    EXPECT_EQ(heard_data, escaped(all));
    EXPECT_EQ(heard_answer, chars({telnet::IAC, telnet::DO, telnet::OPT_SGA}));
    // What the client said before its data: its options, then the settings.
    const std::string h = server.heard();
    // In names: IAC WILL OPT_COM_PORT, IAC WILL OPT_BINARY, IAC DO OPT_BINARY. These nine bytes
    // must come first, before any reaction to the greeting.
    EXPECT_EQ(h.substr(0, 9), chars({255, 251, 44, 255, 251, 0, 255, 253, 0}));
    // The settings must follow one another without a gap, but where they start is left open, since
    // answers to the greeting may precede them. The baud rate is four bytes, high byte first:
    // 0x00002580 is 9600.
    EXPECT_NE(h.find(com_port_sb(1, chars({0, 0, 0x25, 0x80})) + com_port_sb(2, "\x08") + com_port_sb(3, "\x01") + com_port_sb(4, "\x02") +
                     com_port_sb(5, "\x01") + com_port_sb(5, "\x08") + com_port_sb(5, "\x0B")),
              std::string::npos);
}

TEST(NetworkLine, DroppedConnectionIsDeviceDisconnected) {
    for (const char* scheme : {"tcp", "rfc2217"}) {
        for (bool reset : {false, true}) {
            SCOPED_TRACE(std::string(scheme) + (reset ? ", reset" : ", closed"));
            // The far end says a little, then goes (a reset drops what it said).
            auto go = [reset](int fd) {
                // Short enough to fit in one segment; what matters is whether these bytes survive
                // the end of the connection.
                write_bytes(fd, "140");
                if (reset) {
                    // Lingering switched on with a time of zero makes close() reset the connection
                    // instead of ending it in order, and unsent data is thrown away.
                    struct linger l {1, 0};
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                }
            };
            LocalSocket listener;
            std::unique_ptr<Rfc2217StandIn> server;
            std::string url = local_url(scheme, listener.port());
            int far = -1;
            if (std::string(scheme) == "rfc2217") {
                server = std::make_unique<Rfc2217StandIn>(DO_COM_PORT, ALL_TAKEN, go);
                url = server->url();
            }
            platform::NamedLine line;
            ASSERT_TRUE(line.open(url)) << line.error();
            if (!server) {
                far = listener.accept_within(5000);
                go(far);
                ::close(far);
            }
            // Asks for far more than the 3 bytes sent, so the loop ends on the loss of the
            // connection and not on having enough. Only tcp with an orderly close must deliver
            // "140"; in the other three combinations nothing at all is accepted too.
            std::string got = read_from_line(line, 1000);
            if (server) server->join();
            EXPECT_TRUE(line.gone());
            EXPECT_EQ(line.error(), url + ": device disconnected");
            // What came with the settings' answers goes with them, as the
            // open's drain would take it.
            EXPECT_TRUE(got == "140" || ((reset || server) && got.empty())) << got;
            // The loss is final: waiting, writing and configuring all report it at once, and none
            // of them tries to connect again.
            EXPECT_EQ(line.wait_readable(10), platform::SerialWait::gone);
            uint8_t b = 0x01;
            EXPECT_FALSE(line.write_all(&b, 1));
            EXPECT_FALSE(line.configure());
        }
    }
}

TEST(NetworkLine, WritingToADroppedConnectionFailsWithoutASignal) {
    LocalSocket listener;
    const std::string url = local_url("tcp", listener.port());
    platform::NetworkLine line;
    ASSERT_TRUE(line.open(url)) << line.error();
    int far = listener.accept_within(5000);
    ASSERT_GE(far, 0);
    ::close(far);
    // The first frames may still be taken by the system; once the reset is
    // back, a write fails (a SIGPIPE would end the test program here).
    const uint8_t frame[8] = {0x01, '1', '4', '0', '0', '0', '0', 0x0D};
    bool failed = false;
    // At most 500 rounds with waits of up to 5 ms, so about 2.5 seconds of waiting before the test
    // gives up on seeing a failure.
    for (int i = 0; i < 500 && !failed; ++i) {
        failed = !line.write_all(frame, sizeof frame);
        // Gives the reset time to arrive between two writes; the result does not matter, since the
        // next write has to show the failure.
        if (!failed) line.wait_readable(5);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(line.gone());
    EXPECT_EQ(line.error(), url + ": device disconnected");
}

TEST(NetworkLine, TraceShowsTheDataNotTheTelnetAroundIt) {
    // The process id keeps test programs that run at the same time from writing into one file.
    const std::string path = ::testing::TempDir() + "qd6_net_trace_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    // Set before the line exists and cleared after it is gone, so the lines of other tests in this
    // process are not traced into this file.
    setenv("QD6_TRACE", path.c_str(), 1);
    Rfc2217StandIn server(DO_COM_PORT, ALL_TAKEN, [](int fd) {
        // The client's three data bytes are four on the wire, because its 0xFF goes out doubled.
        read_bytes(fd, 4, 5000);
        // On the wire 41 FF FF FF F1 0D: the first FF pair is one data byte, FF F1 is a command
        // and vanishes, which leaves 41 FF 0D.
        write_bytes(fd, chars({0x41, telnet::IAC, telnet::IAC, telnet::IAC, 241, 0x0D}));
        read_until(fd, "", 5000);
    });
    {
        platform::NamedLine line;
        ASSERT_TRUE(line.open(server.url())) << line.error();
        const uint8_t out[3] = {0x01, 0xFF, 0x0D};
        ASSERT_TRUE(line.write_all(out, sizeof out));
        EXPECT_EQ(read_from_line(line, 3), chars({0x41, 0xFF, 0x0D}));
    }
    server.join();
    unsetenv("QD6_TRACE");
    // Read only after the block above has destroyed the line, since the last entry looked for is
    // its "close".
    std::ifstream in(path);
    std::string line, kinds, sent, received;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, what, rest, word;
        // A trace line is a time, a kind and the rest. The rest is rebuilt with a space before
        // each word, which is why the expected strings begin with one.
        words >> time >> what;
        while (words >> word) rest += " " + word;
        kinds += what + " ";
        if (what == "open") {
            EXPECT_EQ(rest, " " + server.url());
        }
        // Pieces are joined over all lines of a kind, so it does not matter into how many reads or
        // writes the data was split.
        if (what == "TX") sent += rest;
        if (what == "RX") received += rest;
    }
    // Only the first and the last kind are fixed; the TX and RX lines between them may come in any
    // number.
    EXPECT_EQ(kinds.substr(0, 5), "open ");
    EXPECT_EQ(kinds.substr(kinds.size() - 6), "close ");
    // One FF and no settings: sent data is traced before it is escaped, and the negotiation is
    // left out altogether.
    EXPECT_EQ(sent, " 01 FF 0D");
    EXPECT_EQ(received, " 41 FF 0D");
    std::remove(path.c_str());
}

TEST(NamedLine, DevicePathsStayLocal) {
    platform::NamedLine line;
    EXPECT_FALSE(line.open("/nonexistent/ttyUSB9"));
    // A failed open still settles which kind of line the name stands for, and path() below keeps
    // the name for messages.
    EXPECT_FALSE(line.is_network());
    EXPECT_EQ(line.error(), "/nonexistent/ttyUSB9: No such file or directory");
    EXPECT_EQ(line.path(), "/nonexistent/ttyUSB9");
}

}  // namespace

// Before any open, and after a close, the line refuses everything cleanly;
// an open line's kind answers through the one interface.
TEST(NamedLine, NeverOpenedOrClosedRefusesCleanly) {
    platform::NamedLine line;
    uint8_t b = 0;
    EXPECT_FALSE(line.is_open());
    EXPECT_FALSE(line.configure());
    // False although wait_readable() answers `gone` below: gone() tells of a device that was lost,
    // while the wait gives that answer also when there was none.
    EXPECT_FALSE(line.gone());
    EXPECT_EQ(line.error(), "");
    EXPECT_FALSE(line.write_all(&b, 1));
    EXPECT_EQ(line.read_some(&b, 1), -1);
    EXPECT_EQ(line.wait_readable(10), platform::SerialWait::gone);
    // Neither call gives a result to check; the point is that both return without an open line
    // beneath them.
    line.drain();
    line.close();

    // Nobody accepts here: a place in the listener's queue is enough for open() to succeed.
    LocalSocket listener;
    const std::string url = local_url("tcp", listener.port());
    ASSERT_TRUE(line.open(url)) << line.error();
    EXPECT_TRUE(line.is_open());
    EXPECT_TRUE(line.configure());
    line.close();
    EXPECT_FALSE(line.is_open());
    EXPECT_FALSE(line.configure());
    // The name outlives the close, while is_open() and configure() are back to what they were
    // before the open.
    EXPECT_EQ(line.path(), url);
}
