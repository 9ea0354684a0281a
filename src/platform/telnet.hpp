// The telnet side of a network serial line with the serial-control option of
// RFC 2217 (ser2net's "telnet(rfc2217)" ports): a decoder that splits the
// received stream into the radio's data and telnet commands, the escaping of
// sent data, and the client's half of the negotiation that sets the remote
// port to 9600 baud, 8 data bits, no parity, 2 stop bits. Pure: bytes in,
// bytes and results out; the socket is elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::telnet {

inline constexpr uint8_t IAC = 255;
inline constexpr uint8_t DONT = 254;
inline constexpr uint8_t DO = 253;
inline constexpr uint8_t WONT = 252;
inline constexpr uint8_t WILL = 251;
inline constexpr uint8_t SB = 250;
inline constexpr uint8_t SE = 240;

inline constexpr uint8_t OPT_BINARY = 0;
inline constexpr uint8_t OPT_ECHO = 1;
inline constexpr uint8_t OPT_SGA = 3;  // suppress go-ahead
inline constexpr uint8_t OPT_COM_PORT = 44;

// COM-PORT-OPTION commands of the client; the server answers each with the
// same command plus 100 and the value it took.
inline constexpr uint8_t CPO_SET_BAUDRATE = 1;
inline constexpr uint8_t CPO_SET_DATASIZE = 2;
inline constexpr uint8_t CPO_SET_PARITY = 3;
inline constexpr uint8_t CPO_SET_STOPSIZE = 4;
inline constexpr uint8_t CPO_SET_CONTROL = 5;
inline constexpr uint8_t CPO_SERVER = 100;

inline constexpr uint8_t PARITY_NONE = 1;
inline constexpr uint8_t STOPSIZE_2 = 2;
inline constexpr uint8_t CONTROL_NO_FLOW = 1;  // outbound and inbound
inline constexpr uint8_t CONTROL_XONXOFF = 2;
inline constexpr uint8_t CONTROL_HARDWARE = 3;
inline constexpr uint8_t CONTROL_DTR_ON = 8;
inline constexpr uint8_t CONTROL_RTS_ON = 11;

// A telnet command found in the stream: an option verb (WILL, WONT, DO, DONT)
// with its option, a subnegotiation (verb SB, option, its bytes with IAC
// undoubled), or another two-byte command (NOP, GA, BRK ...: option 0).
struct Event {
    uint8_t verb = 0;
    uint8_t option = 0;
    std::vector<uint8_t> sub;
    bool operator==(const Event&) const = default;
};

// Splits received bytes into data and events. Keeps its state between calls,
// so a command cut between two reads is still one command.
class Decoder {
public:
    // A subnegotiation longer than this keeps its first bytes only.
    static constexpr size_t MAX_SUB = 64;

    // Appends the data bytes of `in` to `data` and its commands to `events`.
    void feed(const uint8_t* in, size_t n, std::vector<uint8_t>& data, std::vector<Event>& events);

private:
    enum class State { data, iac, option, sub, sub_iac } state_ = State::data;
    uint8_t verb_ = 0;
    Event sub_;
};

// `data` as it goes on the wire: every IAC doubled.
void escape(const uint8_t* data, size_t n, std::vector<uint8_t>& out);

// The client's half of the negotiation: asks for binary transmission both
// ways and the COM-PORT-OPTION, sends the settings once the server takes the
// option, answers the server's other requests, and checks each answer.
class ComPortClient {
public:
    enum class State { negotiating, settled, refused };

    // What to send first.
    std::vector<uint8_t> opening();
    // Handles one event from the server; appends what to send back to `reply`.
    void handle(const Event& e, std::vector<uint8_t>& reply);

    State state() const { return state_; }
    // Why the server was refused, or, while negotiating, which answers are
    // still missing; "" once settled.
    std::string problem() const;
    // What the server answered instead of the setting asked for, e.g. "the
    // server set 1 stop bit"; "" otherwise.
    const std::string& detail() const { return detail_; }

private:
    void answer_option(const Event& e, std::vector<uint8_t>& reply);
    void send_settings(std::vector<uint8_t>& reply);
    void check_answer(const Event& e);
    void refuse(const std::string& why);

    State state_ = State::negotiating;
    bool settings_sent_ = false;
    // Which of the line settings the server confirmed, by command number.
    bool confirmed_[CPO_SET_CONTROL + 1] = {};
    // Options each side has on, as far as this client agreed to them.
    bool mine_[256] = {};
    bool theirs_[256] = {};
    std::string refusal_;
    std::string detail_;
};

}  // namespace platform::telnet
