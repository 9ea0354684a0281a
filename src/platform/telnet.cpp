/*
 * Splits a received telnet stream into data bytes and commands, and answers the commands until the
 * far serial port is confirmed or refused. Decoder::feed() yields the events;
 * ComPortClient::handle() takes them one at a time and appends what to send back to its reply. The
 * bytes of opening() go out first, since it also records its options as already asked for. The
 * settings follow the server's DO for the serial option, and the answers to them move the state
 * from negotiating to settled or refused, where it stays.
 */
#include "platform/telnet.hpp"

#include <initializer_list>

namespace platform::telnet {

namespace {

constexpr uint32_t BAUD = 9600;
constexpr uint8_t DATA_BITS = 8;

void put_bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}

void put_command(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) { put_bytes(out, {IAC, verb, option}); }

// IAC SB COM-PORT-OPTION command value IAC SE, with IAC in the value doubled.
void put_com_port(std::vector<uint8_t>& out, uint8_t command, const uint8_t* value, size_t n) {
    put_bytes(out, {IAC, SB, OPT_COM_PORT, command});
    escape(value, n, out);
    put_bytes(out, {IAC, SE});
}

void put_com_port(std::vector<uint8_t>& out, uint8_t command, uint8_t value) {
    put_com_port(out, command, &value, 1);
}

// Options this client turns on at its own end, and lets the server turn on.
bool may_enable_mine(uint8_t option) {
    return option == OPT_BINARY || option == OPT_SGA || option == OPT_COM_PORT;
}
bool may_enable_theirs(uint8_t option) { return option == OPT_BINARY || option == OPT_SGA; }

std::string plural(unsigned n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

}  // namespace

// The state outlives the call, so input may be cut at any byte: an IAC ending one read and a WILL
// starting the next still belong to one event. Both vectors are appended to, never cleared.
void Decoder::feed(const uint8_t* in, size_t n, std::vector<uint8_t>& data, std::vector<Event>& events) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in[i];
        switch (state_) {
        case State::data:
            if (b == IAC) state_ = State::iac;
            else data.push_back(b);
            break;
        case State::iac:
            state_ = State::data;
            if (b == IAC) {
                data.push_back(IAC);
            } else if (b == SB || (b >= WILL && b <= DONT)) {
                verb_ = b;
                state_ = State::option;
            } else if (b != SE) {  // a stray SE ends nothing
                events.push_back({b, 0, {}});
            }
            break;
        case State::option:
            if (verb_ == SB) {
                sub_ = {SB, b, {}};
                state_ = State::sub;
            } else {
                events.push_back({verb_, b, {}});
                state_ = State::data;
            }
            break;
        case State::sub:
            // Bytes past MAX_SUB are dropped but still scanned, so the closing IAC SE is found and
            // the stream stays in step.
            if (b == IAC) state_ = State::sub_iac;
            else if (sub_.sub.size() < MAX_SUB) sub_.sub.push_back(b);
            break;
        case State::sub_iac:
            if (b == IAC) {
                if (sub_.sub.size() < MAX_SUB) sub_.sub.push_back(IAC);
                state_ = State::sub;
            } else {
                // IAC SE ends it; any other command ends it too and counts.
                events.push_back(std::move(sub_));
                // A moved-from event has no definite content; the next one starts empty.
                sub_ = {};
                state_ = State::data;
                if (b != SE) {
                    state_ = State::iac;
                    // Reads this byte again as the one after an IAC: in IAC SB 44 101 IAC WILL 0,
                    // the WILL ends the subnegotiation and then opens its own command. At i = 0
                    // the unsigned index wraps, and ++i brings it back to 0.
                    --i;
                }
            }
            break;
        }
    }
}

void escape(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < n; ++i) {
        out.push_back(data[i]);
        if (data[i] == IAC) out.push_back(IAC);
    }
}

std::vector<uint8_t> ComPortClient::opening() {
    std::vector<uint8_t> out;
    // Binary both ways: the radio's bytes pass as they are, CR without the
    // NUL a telnet text line would put after it.
    put_command(out, WILL, OPT_COM_PORT);
    put_command(out, WILL, OPT_BINARY);
    put_command(out, DO, OPT_BINARY);
    // Marked on when asked for, so the server's agreeing DO or WILL is no change and gets no
    // acknowledgement.
    mine_[OPT_COM_PORT] = mine_[OPT_BINARY] = theirs_[OPT_BINARY] = true;
    return out;
}

void ComPortClient::handle(const Event& e, std::vector<uint8_t>& reply) {
    if (e.verb == SB) {
        if (e.option == OPT_COM_PORT) check_answer(e);
        return;
    }
    // The four option verbs are consecutive, 251 to 254; other commands, such as NOP, get no
    // answer.
    if (e.verb >= WILL && e.verb <= DONT) answer_option(e, reply);
}

// Replies with a verb only when an option changes or is one this client does not support, so the
// two ends cannot acknowledge each other forever.
void ComPortClient::answer_option(const Event& e, std::vector<uint8_t>& reply) {
    const uint8_t o = e.option;
    switch (e.verb) {
    case DO:
        if (!may_enable_mine(o)) {
            put_command(reply, WONT, o);
        } else if (!mine_[o]) {
            mine_[o] = true;
            put_command(reply, WILL, o);
        }
        // Stands outside the test above: opening() has already set the flag, so the server's DO is
        // no change, yet it must start the settings.
        if (o == OPT_COM_PORT) send_settings(reply);
        break;
    case DONT:
        if (mine_[o]) {
            mine_[o] = false;
            put_command(reply, WONT, o);
        }
        if (o == OPT_COM_PORT) refuse("the server does not take serial settings (RFC 2217)");
        break;
    case WILL:
        if (!may_enable_theirs(o)) {
            put_command(reply, DONT, o);
        } else if (!theirs_[o]) {
            theirs_[o] = true;
            put_command(reply, DO, o);
        }
        break;
    case WONT:
        if (theirs_[o]) {
            theirs_[o] = false;
            put_command(reply, DONT, o);
        }
        break;
    }
}

void ComPortClient::send_settings(std::vector<uint8_t>& reply) {
    if (settings_sent_ || state_ != State::negotiating) return;
    settings_sent_ = true;
    // Most significant byte first: 9600 is 0x2580, sent as 0, 0, 0x25, 0x80.
    const uint8_t baud[4] = {0, 0, BAUD >> 8, BAUD & 0xFF};
    put_com_port(reply, CPO_SET_BAUDRATE, baud, sizeof baud);
    put_com_port(reply, CPO_SET_DATASIZE, DATA_BITS);
    put_com_port(reply, CPO_SET_PARITY, PARITY_NONE);
    put_com_port(reply, CPO_SET_STOPSIZE, STOPSIZE_2);
    put_com_port(reply, CPO_SET_CONTROL, CONTROL_NO_FLOW);
    // Cables that take their power from the modem lines need DTR and RTS up.
    // As with a local port, a device without modem lines is fine: the server
    // may not answer these, and nothing waits for them.
    put_com_port(reply, CPO_SET_CONTROL, CONTROL_DTR_ON);
    put_com_port(reply, CPO_SET_CONTROL, CONTROL_RTS_ON);
}

void ComPortClient::check_answer(const Event& e) {
    if (!settings_sent_ || state_ != State::negotiating || e.sub.size() < 2) return;
    const uint8_t command = e.sub[0];
    const uint8_t v = e.sub[1];
    // Answers to the settings run from 101 to 105; less 100, each is also its index in confirmed_.
    if (command < CPO_SERVER + CPO_SET_BAUDRATE || command > CPO_SERVER + CPO_SET_CONTROL) return;
    const uint8_t setting = command - CPO_SERVER;
    std::string wrong;
    switch (setting) {
    case CPO_SET_BAUDRATE: {
        if (e.sub.size() < 5) return;
        // Bytes 0, 0, 0x12, 0xC0 give 4800, which is refused.
        uint32_t baud = uint32_t{e.sub[1]} << 24 | uint32_t{e.sub[2]} << 16 | uint32_t{e.sub[3]} << 8 | e.sub[4];
        if (baud != BAUD) wrong = std::to_string(baud) + " baud";
        break;
    }
    case CPO_SET_DATASIZE:
        if (v != DATA_BITS) wrong = plural(v, "data bit");
        break;
    case CPO_SET_PARITY:
        if (v != PARITY_NONE) wrong = "parity " + std::to_string(v);
        break;
    case CPO_SET_STOPSIZE:
        if (v != STOPSIZE_2) wrong = v == 3 ? "1.5 stop bits" : plural(v, "stop bit");
        break;
    case CPO_SET_CONTROL:
        // The same answer code serves the modem lines; only flow control counts.
        if (v == CONTROL_XONXOFF || v == CONTROL_HARDWARE)
            wrong = v == CONTROL_XONXOFF ? "XON/XOFF flow control" : "hardware flow control";
        else if (v != CONTROL_NO_FLOW)
            return;
        break;
    }
    if (!wrong.empty()) {
        refuse("the port does not take 9600 baud, 8 data bits, 2 stop bits");
        // The state was tested on entry, so refuse() has taken effect and this detail belongs to
        // its reason.
        detail_ = "the server set " + wrong;
        return;
    }
    confirmed_[setting] = true;
    // Answers may come in any order; the one that completes commands 1 to 5 settles the line.
    for (int s = CPO_SET_BAUDRATE; s <= CPO_SET_CONTROL; ++s)
        if (!confirmed_[s]) return;
    state_ = State::settled;
}

void ComPortClient::refuse(const std::string& why) {
    // The first verdict stands: a DONT after settling does not undo it.
    if (state_ != State::negotiating) return;
    state_ = State::refused;
    refusal_ = why;
}

std::string ComPortClient::problem() const {
    switch (state_) {
    case State::settled: return "";
    case State::refused: return refusal_;
    case State::negotiating: break;
    }
    return "the server does not answer the serial settings (RFC 2217)";
}

}  // namespace platform::telnet
