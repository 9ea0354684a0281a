// Fuzz target: whatever a network serial line's server sends, through the
// telnet decoder and the RFC 2217 client.
//
// The first input byte sets the size of the pieces the rest is fed in (as
// reads would cut it). However the stream is cut, the decoder must give the
// same data and commands as when it is fed whole; data never outgrows the
// input; a subnegotiation never outgrows its limit; data escaped for sending
// decodes back to itself; the client survives every command and never sends
// more than a bounded answer to one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/telnet.hpp"

namespace {

using namespace platform::telnet;

void check(bool ok) {
    if (!ok) std::abort();
}

struct Decoded {
    std::vector<uint8_t> data;
    std::vector<Event> events;
};

Decoded decode(const uint8_t* in, size_t n, size_t piece) {
    Decoder d;
    Decoded out;
    for (size_t i = 0; i < n; i += piece) d.feed(in + i, std::min(piece, n - i), out.data, out.events);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 16 + 1;
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    Decoded whole = decode(in, n, n ? n : 1);
    Decoded cut = decode(in, n, piece);
    check(whole.data == cut.data && whole.events == cut.events);
    check(whole.data.size() <= n);
    for (const Event& e : whole.events) check(e.sub.size() <= Decoder::MAX_SUB);

    std::vector<uint8_t> wire;
    escape(whole.data.data(), whole.data.size(), wire);
    Decoded back = decode(wire.data(), wire.size(), piece);
    check(back.data == whole.data && back.events.empty());

    ComPortClient client;
    client.opening();
    for (const Event& e : whole.events) {
        std::vector<uint8_t> reply;
        client.handle(e, reply);
        check(reply.size() <= 64);
    }
    check((client.state() == ComPortClient::State::settled) == client.problem().empty());
    return 0;
}
