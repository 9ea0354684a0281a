/*
 * Runs the telnet layer on byte vectors in memory, with no socket involved. Incoming bytes pass
 * through a Decoder, which parts them into data and events; the client for the serial settings
 * takes those events one by one and appends its replies to a buffer. The tests follow the same
 * path: first the decoder alone under different cuts of the stream, then escaping together with
 * decoding, then whole conversations. The client has to be opened first and must see its option
 * accepted before answers to the settings count.
 */
#include "platform/telnet.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace platform::telnet;
using Bytes = std::vector<uint8_t>;

// Commands without an option byte: the decoder must not swallow the byte that follows, and reports
// them with option 0.
constexpr uint8_t NOP = 241, GA = 249;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Puts the value in as it is. A 0xFF in it must already be doubled by the caller, as the
// subnegotiation case with IAC, IAC does.
Bytes sb(uint8_t command, Bytes value) { return cat({{IAC, SB, OPT_COM_PORT, command}, value, {IAC, SE}}); }

// Makes a failed comparison readable as hex. Each byte takes two digits and a space, which with
// the terminator fills `buf` exactly.
std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

struct Decoded {
    Bytes data;
    std::vector<Event> events;
};

// The stream fed in pieces of `piece` bytes (0: all at once).
Decoded decode(const Bytes& in, size_t piece = 0) {
    // One decoder for all pieces: what it remembers between calls of feed() is the thing tested
    // when a command is cut in two.
    Decoder d;
    Decoded out;
    // Empty input gives a step of 0, which does no harm because the loop then does not run at all.
    size_t step = piece ? piece : in.size();
    for (size_t i = 0; i < in.size(); i += step)
        d.feed(in.data() + i, std::min(step, in.size() - i), out.data, out.events);
    return out;
}

TEST(TelnetDecoder, SplitsDataFromCommandsHoweverTheStreamIsCut) {
    // Longer than Decoder::MAX_SUB. The surplus must be dropped, yet the closing IAC SE still
    // recognised, or the 'k' after it would be lost as well.
    const Bytes long_sub(100, 0x41);
    struct Case {
        const char* name;
        Bytes in;
        Bytes data;
        // An event is the verb, the option and, for SB, the bytes between the option and the
        // closing IAC SE with doubled IACs made single.
        std::vector<Event> events;
    } cases[] = {
        {"plain data", {0x01, '1', '4', '0', 0x0D}, {0x01, '1', '4', '0', 0x0D}, {}},
        {"doubled IAC is one data byte", {'A', IAC, IAC, 'B'}, {'A', IAC, 'B'}, {}},
        {"option verbs", {IAC, WILL, OPT_SGA, 'x', IAC, DO, OPT_COM_PORT, IAC, WONT, 7, IAC, DONT, 9},
         {'x'},
         {{WILL, OPT_SGA, {}}, {DO, OPT_COM_PORT, {}}, {WONT, 7, {}}, {DONT, 9, {}}}},
        {"a settings answer", cat({{'1'}, sb(101, {0, 0, 0x25, 0x80}), {'2'}}), {'1', '2'},
         {{SB, OPT_COM_PORT, {101, 0, 0, 0x25, 0x80}}}},
        {"doubled IAC inside a subnegotiation", sb(101, {0, 0, IAC, IAC, 0}), {},
         {{SB, OPT_COM_PORT, {101, 0, 0, IAC, 0}}}},
        {"other commands never reach the data", {'a', IAC, NOP, 'b', IAC, GA, 'c'}, {'a', 'b', 'c'},
         {{NOP, 0, {}}, {GA, 0, {}}}},
        {"a stray SE is dropped", {'a', IAC, SE, 'b'}, {'a', 'b'}, {}},
        {"a subnegotiation cut short by another command",
         {IAC, SB, OPT_COM_PORT, 107, 0x30, IAC, WILL, OPT_SGA, 'z'},
         {'z'},
         {{SB, OPT_COM_PORT, {107, 0x30}}, {WILL, OPT_SGA, {}}}},
        {"an over-long subnegotiation keeps its start and ends in place",
         cat({{IAC, SB, 99}, long_sub, {IAC, SE, 'k'}}),
         {'k'},
         {{SB, 99, Bytes(Decoder::MAX_SUB, 0x41)}}},
        {"0xFF data bytes between commands", {IAC, IAC, IAC, DO, OPT_BINARY, IAC, IAC}, {IAC, IAC},
         {{DO, OPT_BINARY, {}}}},
    };
    for (const Case& c : cases) {
        // Pieces of 1 cut at every possible place, such as between IAC and its verb or between
        // verb and option; 2 and 3 mix cut and uncut commands. The result must be the same for
        // all.
        for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) + ": " + hex(c.in));
            Decoded d = decode(c.in, piece);
            EXPECT_EQ(hex(d.data), hex(c.data));
            EXPECT_EQ(d.events, c.events);
        }
    }
}

TEST(TelnetEscape, EveryByteValueComesBackUnchanged) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    // Together with the 0xFF that ends the loop this makes three in a row, six on the wire, where
    // a decoder that lost count of the pairs would go wrong.
    all.push_back(IAC);
    all.push_back(IAC);
    Bytes wire;
    escape(all.data(), all.size(), wire);
    // 259 bytes in, 262 out.
    EXPECT_EQ(wire.size(), all.size() + 3) << "each IAC doubled, nothing else";
    for (size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
        SCOPED_TRACE(piece);
        Decoded d = decode(wire, piece);
        EXPECT_EQ(d.data, all);
        EXPECT_TRUE(d.events.empty());
    }
    Bytes frame = {0x01, '1', '4', '0', '0', '4', '0', 0x0D};
    Bytes same;
    escape(frame.data(), frame.size(), same);
    EXPECT_EQ(same, frame) << "a radio frame goes out as it is";
}

// What ser2net 4 sends when a client connects to a telnet(rfc2217) port.
const Bytes SER2NET_GREETING = {IAC, WILL, OPT_SGA,   IAC, DO,   OPT_SGA,    IAC, WILL, OPT_ECHO,    IAC, DONT,
                                OPT_ECHO, IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY, IAC, DO, OPT_COM_PORT};

// The order counts: the tests compare it byte for byte with what the client sends. The baud rate
// goes high byte first, 0x2580 being 9600.
const Bytes SETTINGS = cat({sb(CPO_SET_BAUDRATE, {0, 0, 0x25, 0x80}), sb(CPO_SET_DATASIZE, {8}),
                            sb(CPO_SET_PARITY, {PARITY_NONE}), sb(CPO_SET_STOPSIZE, {STOPSIZE_2}),
                            sb(CPO_SET_CONTROL, {CONTROL_NO_FLOW}), sb(CPO_SET_CONTROL, {CONTROL_DTR_ON}),
                            sb(CPO_SET_CONTROL, {CONTROL_RTS_ON})});

// Every answer a server that takes the settings gives.
const Bytes ALL_TAKEN = cat({sb(101, {0, 0, 0x25, 0x80}), sb(102, {8}), sb(103, {1}), sb(104, {2}), sb(105, {1})});

// Feeds the server's bytes to the client; what the client sends back.
Bytes converse(ComPortClient& client, const Bytes& from_server) {
    // Each call decodes with a new Decoder, so `from_server` must hold whole commands; only the
    // client carries state from one call to the next.
    Decoded d = decode(from_server);
    Bytes reply;
    for (const Event& e : d.events) client.handle(e, reply);
    return reply;
}

TEST(ComPortClient, AgreesWithSer2netAndSendsTheSettingsOnceTheOptionIsTaken) {
    ComPortClient client;
    EXPECT_EQ(hex(client.opening()),
              hex({IAC, WILL, OPT_COM_PORT, IAC, WILL, OPT_BINARY, IAC, DO, OPT_BINARY}));
    // Of the greeting's seven commands three get a reply: WILL and DO for SGA are agreed to, WILL
    // ECHO is refused. DONT ECHO asks for nothing new, both BINARY commands confirm what opening()
    // proposed, and DO COM_PORT brings out the settings.
    const Bytes expected = cat({{IAC, DO, OPT_SGA, IAC, WILL, OPT_SGA, IAC, DONT, OPT_ECHO}, SETTINGS});
    EXPECT_EQ(hex(converse(client, SER2NET_GREETING)), hex(expected));
    // Sending the settings settles nothing yet; the state changes only with the server's answers.
    EXPECT_EQ(client.state(), ComPortClient::State::negotiating);

    // The server's own notices do not count as answers; DTR and RTS are not
    // awaited (a device without modem lines does not confirm them).
    EXPECT_TRUE(converse(client, cat({sb(107, {0}), sb(106, {0x60})})).empty());
    // The five answers cover baud rate, data bits, parity, stop bits and flow control. An answer
    // needs no reply, so the client stays quiet.
    EXPECT_TRUE(converse(client, ALL_TAKEN).empty());
    EXPECT_EQ(client.state(), ComPortClient::State::settled);
    EXPECT_EQ(client.problem(), "");

    // Agreed options get no second answer; a refused one is refused again.
    EXPECT_EQ(hex(converse(client, SER2NET_GREETING)), hex({IAC, DONT, OPT_ECHO}));
}

// The answer to a setting carries its command number plus 100. A wrong value refuses at once,
// without waiting for the rest; a missing or malformed one leaves the client negotiating. The baud
// case reads 0x12C0 as 4800.
TEST(ComPortClient, ChecksEveryAnswer) {
    const char* const NOT_TAKEN = "the port does not take 9600 baud, 8 data bits, 2 stop bits";
    const char* const SILENT = "the server does not answer the serial settings (RFC 2217)";
    struct Case {
        const char* name;
        Bytes answers;
        ComPortClient::State state;
        // Not empty while still negotiating: it then says that the server does not answer, which
        // is what holds if the caller stops waiting at that moment.
        std::string problem;
        std::string detail;
    } cases[] = {
        {"all taken, any order, with modem-line answers between",
         cat({sb(105, {8}), sb(104, {2}), sb(103, {1}), sb(105, {11}), sb(102, {8}), sb(105, {1}),
              sb(101, {0, 0, 0x25, 0x80})}),
         ComPortClient::State::settled, "", ""},
        {"one stop bit", cat({sb(101, {0, 0, 0x25, 0x80}), sb(102, {8}), sb(103, {1}), sb(104, {1})}),
         ComPortClient::State::refused, NOT_TAKEN, "the server set 1 stop bit"},
        {"another baud rate", sb(101, {0, 0, 0x12, 0xC0}), ComPortClient::State::refused, NOT_TAKEN,
         "the server set 4800 baud"},
        {"seven data bits", sb(102, {7}), ComPortClient::State::refused, NOT_TAKEN, "the server set 7 data bits"},
        {"even parity", sb(103, {3}), ComPortClient::State::refused, NOT_TAKEN, "the server set parity 3"},
        {"hardware flow control", sb(105, {3}), ComPortClient::State::refused, NOT_TAKEN,
         "the server set hardware flow control"},
        {"the stop bits unanswered", cat({sb(101, {0, 0, 0x25, 0x80}), sb(102, {8}), sb(103, {1}), sb(105, {1})}),
         ComPortClient::State::negotiating, SILENT, ""},
        {"a short baud answer is no answer", sb(101, {0, 0}), ComPortClient::State::negotiating, SILENT, ""},
        {"the option refused", {IAC, DONT, OPT_COM_PORT}, ComPortClient::State::refused,
         "the server does not take serial settings (RFC 2217)", ""},
        {"a refusal after the answers changes nothing", cat({ALL_TAKEN, sb(104, {1})}),
         ComPortClient::State::settled, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPortClient client;
        client.opening();
        // Makes the client send its settings. Without this step the answers below would be ignored
        // and no case could settle or be refused by a value.
        converse(client, {IAC, DO, OPT_COM_PORT});
        converse(client, c.answers);
        EXPECT_EQ(client.state(), c.state);
        EXPECT_EQ(client.problem(), c.problem);
        EXPECT_EQ(client.detail(), c.detail);
    }
}

TEST(ComPortClient, AnswersBeforeTheSettingsWereSentDoNotCount) {
    ComPortClient client;
    client.opening();
    // The same bytes come twice. Here they are ignored, because nothing has been asked yet; after
    // the option is accepted they settle the negotiation.
    converse(client, ALL_TAKEN);
    EXPECT_EQ(client.state(), ComPortClient::State::negotiating);
    converse(client, {IAC, DO, OPT_COM_PORT});
    converse(client, ALL_TAKEN);
    EXPECT_EQ(client.state(), ComPortClient::State::settled);
}

// Replies are given only to a change. BINARY was proposed in opening(), so turning it off is
// acknowledged, while SGA was never on and its refusal gets silence; answering that too could make
// two ends reply to each other forever.
TEST(ComPortClient, RefusesOptionsItDoesNotKnowAndFollowsTheServerTurningOneOff) {
    struct Case {
        const char* name;
        Bytes from_server;
        Bytes reply;
    } cases[] = {
        {"an unknown option asked of the client", {IAC, DO, 24}, {IAC, WONT, 24}},
        {"an unknown option offered by the server", {IAC, WILL, 31}, {IAC, DONT, 31}},
        {"the server stops sending binary", {IAC, WONT, OPT_BINARY}, {IAC, DONT, OPT_BINARY}},
        {"the server wants no binary from the client", {IAC, DONT, OPT_BINARY}, {IAC, WONT, OPT_BINARY}},
        {"an option the client never had, turned off", {IAC, WONT, OPT_SGA, IAC, DONT, OPT_SGA}, {}},
        {"the agreed binary mode confirmed", {IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPortClient client;
        client.opening();
        EXPECT_EQ(hex(converse(client, c.from_server)), hex(c.reply));
        // None of these options decides about the serial settings, so even a refused binary mode
        // leaves the negotiation going.
        EXPECT_EQ(client.state(), ComPortClient::State::negotiating);
    }
}

}  // namespace
