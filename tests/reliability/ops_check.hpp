// READ RADIO and PROGRAM RADIO run one at a time against a simulated radio
// with faults, each checked against what a user and a radio must be able to
// rely on, whatever the line did:
// - success: the radio and the RadioImage agree where the operation read or
//   wrote, and after a read the working model is the image decoded;
// - failure: its message was shown (with the port's reason on row 23 when the
//   line went away), a failed read left the RadioImage and the working model
//   as they were, a failed write left the radio old or new block by block;
// - either way: no transaction took more than four attempts or more than
//   three pauses, the link never went back to an earlier address, gave up on
//   a working line only after its fourth attempt, and stopped at once when the
//   line went away.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/image_support.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace reliability {

using Image = std::array<uint8_t, IMAGE_SIZE>;

Image current_image();

// What passed on the line, in order: frames as the radio received them, and
// the 500 ms pauses of the retry rule between them.
struct Event {
    enum Kind { frame, pause } kind = frame;
    std::string command;  // "110", "120", "130", "140"
    int addr = 0;
    std::string note;  // what the line did to it, when known
};
// A frame (SOH to CR, or its body) as an event.
Event frame_event(const std::string& frame);

struct OpKind {
    bool read = false;
    int mode = 0;  // PROGRAM RADIO's mode
};
std::string describe(const OpKind& op);

// Everything one operation left behind.
struct OpRecord {
    OpKind op;
    int rc = -9;
    bool returned = false;  // false: it asked for more keys than a user would give
    bool message_shown = false;
    int message = 0;           // the catalogue message on row 22, 0 for none
    std::string reason_row;    // row 23 while the message waited for its key
    std::vector<Event> events;
    bool line_gone = false;    // the radio's end went away during the operation
    std::string gone_reason;   // what row 23 says then
    // State around the operation.
    image_test::ModelCopy model_before, model_after;
    image_test::ModelCopy model_decoded;  // the image after decoded afresh
    Image image_before{}, image_after{};
    Image radio_before{}, radio_after{};
};

// The events that concern address `addr`, one a line, for failure reports.
std::string events_at(const OpRecord& r, int addr);

// The checks above; failures name the operation and `label`.
void check_operation(const OpRecord& r, const std::string& label);

// Tallies for the summary a soak prints.
struct Tally {
    int ops = 0, succeeded = 0, failed = 0, gone = 0, retries = 0;
    int by_message[64] = {};
    void add(const OpRecord& r);
    std::string summary() const;
};

// The program a soak writes: one group of `channels` channels with
// frequencies drawn from `seed`, of the factory radio's kind.
void build_program(uint32_t seed, int channels);

// Drives one operation on the headless screen: "y" to the question, Esc to
// the message if one comes. Fills rc, returned, message_shown, message,
// reason_row and the state before and after; the caller adds the events.
class OperationDriver : public testing_support::ProgramTest {
protected:
    void SetUp() override;
    OpRecord run_operation(const OpKind& op, const std::function<Image()>& radio_contents);
};

}  // namespace reliability
