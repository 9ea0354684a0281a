/*
 * Runs one read or program operation of the radio and judges its record against the rules of the
 * link. OperationDriver::run_operation answers the prompts from a key script and copies model,
 * image and radio contents before and after into an OpRecord. It does not set the events,
 * line_gone or gone_reason, so these have to be in the record before it is judged. check_operation
 * then groups the events into transactions, compares them with the expected sequence, and checks
 * the message, the model, the image and the radio's bytes. Tally adds up the outcomes of many
 * records, and build_program makes repeatable programs to send.
 */
#include "reliability/ops_check.hpp"

#include <cstring>
#include <set>
#include <sstream>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "image/codec.hpp"
#include "link/radio_link.hpp"
#include "platform/screen.hpp"
#include "screens/radio_ops.hpp"

namespace reliability {

namespace {

// One transaction of the link: a byte read or write, or a block with its
// read-back (writing) or its second read (reading).
struct Transaction {
    std::string kind;  // "120", "110", "W" block write, "R" block read
    int addr = 0;
    int pauses = 0;
    int n130 = 0, n140 = 0, nsingle = 0;
    // A pause stands between two attempts, so three pauses mean four attempts.
    int attempts() const { return pauses + 1; }
    std::string name() const {
        std::ostringstream s;
        s << kind << "@" << std::hex << addr;
        return s.str();
    }
};

// The frames an undisturbed operation sends, in order. A read takes 128 blocks of 16 bytes, 0x000
// to 0x7F0. Mode 0 starts with single bytes and writes 124 blocks from 0x040; the other modes
// write all 128.
std::vector<std::pair<std::string, int>> expected_sequence(const OpKind& op) {
    std::vector<std::pair<std::string, int>> seq;
    if (op.read) {
        for (int a = 0; a <= 0x7F0; a += 16) seq.push_back({"R", a});
        return seq;
    }
    if (op.mode == 0) {
        // The order is the order of sending, not of addresses: 0x030 comes before 0x01B.
        // check_attempts relies on 0x01C being the fifth.
        for (int a : {0x00E, 0x01D, 0x030, 0x01B, 0x01C}) seq.push_back({"120", a});
        if constexpr (family::IS_D)
            for (int a = 0x03B; a <= 0x03E; ++a) seq.push_back({"110", a});
    }
    for (int a = op.mode == 0 ? 0x040 : 0x000; a <= 0x7F0; a += 16) seq.push_back({"W", a});
    return seq;
}

// Folds the event list into transactions. Successive frames of the same kind and address are one
// transaction, so a retry adds to the open one. A return to an earlier address opens a new one,
// which check_attempts then finds out of order.
std::vector<Transaction> transactions_of(const OpRecord& r) {
    std::vector<Transaction> out;
    for (const Event& e : r.events) {
        if (e.kind == Event::pause) {
            if (out.empty()) {
                // A pause belongs to the transaction before it; with none open, back() on the
                // empty list would be undefined.
                ADD_FAILURE() << "a retry pause before any frame";
                continue;
            }
            ++out.back().pauses;
            continue;
        }
        std::string kind = e.command;
        if (r.op.read) {
            if (e.command != "140") ADD_FAILURE() << "READ RADIO sent a " << e.command << " frame";
            kind = "R";
        } else if (e.command == "130" || e.command == "140") {
            // A block write and its read-back share one kind, so that they count as one
            // transaction.
            kind = "W";
        }
        if (out.empty() || out.back().kind != kind || out.back().addr != e.addr) {
            out.push_back({kind, e.addr});
        }
        Transaction& t = out.back();
        if (e.command == "130") ++t.n130;
        else if (e.command == "140") ++t.n140;
        else ++t.nsingle;
    }
    return out;
}

// Bytes PROGRAM RADIO may change in the radio.
bool writable(const OpKind& op, int a) {
    // Mode 0 leaves the bytes below 0x040 alone, apart from 0x03B to 0x03E where IS_D holds. This
    // has to agree with the write addresses in expected_sequence.
    if (op.mode != 0) return true;
    return a >= 0x040 || (family::IS_D && a >= 0x03B && a <= 0x03E);
}

// Finds which message a screen row shows, or 0 for none of these. The text is compared from column
// 1, so the row must not be empty.
int message_on(const std::string& row22) {
    for (int n : {MSG_EEPROM_WRITE_ERROR, MSG_EEPROM_READ_ERROR, MSG_MODEL_TYPE_UNMATCH, MSG_VERIFY_ERROR,
                  MSG_EEPROM_READ_DATA_ERROR}) {
        const std::string m = message_text(n);
        if (row22.compare(1, m.size(), m) == 0) return n;
    }
    return 0;
}

void check_attempts(const OpRecord& r, const std::vector<Transaction>& ts) {
    const auto seq = expected_sequence(r.op);
    // Guards the index into seq below. The assertion leaves this function alone, and
    // check_operation goes on with its other checks.
    ASSERT_LE(ts.size(), seq.size()) << "more transactions than the operation has";
    for (size_t i = 0; i < ts.size(); ++i) {
        const Transaction& t = ts[i];
        SCOPED_TRACE(t.name());
        // In order, each once: the link never goes back to an earlier address.
        EXPECT_EQ(t.kind, seq[i].first);
        EXPECT_EQ(t.addr, seq[i].second);
        EXPECT_LE(t.pauses, LINK_MAX_RETRIES) << "more retries than the rule allows";
        const bool last = i + 1 == ts.size();
        // A frame that met a vanished line is not seen by the radio.
        const int missing = last && r.line_gone ? 1 : 0;
        if (t.kind == "W") {
            // An attempt sends its block once, so two pauses ask for three 130 frames, or two if
            // the last met a vanished line. The read-back has no lower limit, since an attempt can
            // fail before it.
            EXPECT_GE(t.n130, t.attempts() - missing);
            EXPECT_LE(t.n130, t.attempts());
            EXPECT_LE(t.n140, t.attempts());
        } else if (t.kind == "R") {
            EXPECT_GE(t.n140, t.attempts() - missing);
            // An attempt reads the block up to twice, so four attempts allow eight 140 frames.
            EXPECT_LE(t.n140, 2 * t.attempts());
        } else {
            EXPECT_GE(t.nsingle, t.attempts() - missing);
            EXPECT_LE(t.nsingle, t.attempts());
        }
    }
    if (r.rc == 0) {
        EXPECT_EQ(ts.size(), seq.size()) << "success without every transaction";
        return;
    }
    // With no frame recorded there is no last transaction to judge.
    if (r.rc != -1 || ts.empty()) return;
    const Transaction& last = ts.back();
    if (r.line_gone) {
        // Once the line is gone the link has to stop at once, so the record must end with a frame.
        EXPECT_EQ(r.events.back().kind, Event::frame) << "a retry pause after the line went away";
    } else if (r.message == MSG_MODEL_TYPE_UNMATCH) {
        // The model check ends the operation without using up the retries, so the retry count is
        // not asked for here.
        EXPECT_EQ(last.name(), "120@1c") << "the model check decides after its fifth byte";
    } else {
        EXPECT_EQ(last.pauses, LINK_MAX_RETRIES) << "gave up on a working line before the fourth attempt";
    }
}

void check_radio_after_program(const OpRecord& r) {
    // The last byte or block the link sent may hold anything; those before it
    // were accepted (and blocks verified), those after were never sent.
    int last_written = -1;
    // The 120 frames are left out: their addresses are not writable in mode 0, and the loop below
    // checks that they keep their bytes.
    for (const Event& e : r.events)
        if (e.kind == Event::frame && (e.command == "110" || e.command == "130")) last_written = e.addr;
    for (int a = 0; a < IMAGE_SIZE; ++a) {
        const uint8_t got = r.radio_after[a];
        if (!writable(r.op, a)) {
            ASSERT_EQ(got, r.radio_before[a]) << "byte " << a << " is not PROGRAM RADIO's to change";
            continue;
        }
        if (r.rc == 0) {
            ASSERT_EQ(got, r.image_after[a]) << "byte " << a << " after a successful write:\n"
                                             << events_at(r, a >= 0x040 || r.op.mode != 0 ? a & ~0xF : a);
            continue;
        }
        // Single bytes (0x03B-0x03E) go before the blocks, so the address
        // order is the order of sending.
        const int unit = a >= 0x040 || r.op.mode != 0 ? a & ~0xF : a;
        // The unit is the start of the 16-byte block, or the byte itself below 0x040 in mode 0. If
        // the last write went to 0x050, byte 0x04F must hold the image, 0x050 to 0x05F are not
        // checked, and 0x060 onward must be as before. With last_written at -1 every writable byte
        // must be unchanged.
        if (last_written < 0 || unit > last_written) {
            ASSERT_EQ(got, r.radio_before[a]) << "byte " << a << " was never sent";
        } else if (unit < last_written) {
            ASSERT_EQ(got, r.image_after[a]) << "byte " << a << " was accepted before the failure:\n"
                                             << events_at(r, unit);
        }
    }
}

}  // namespace

Image current_image() {
    Image i;
    std::memcpy(i.data(), radio_image, IMAGE_SIZE);
    return i;
}

// Reads the command and address from the frame text, after an optional 0x01 byte: "130040" gives
// command 130 and address 0x040. A frame too short for an address gets -1. The three address
// characters must start with a hex digit, or stoi throws.
Event frame_event(const std::string& frame) {
    Event e;
    const size_t start = !frame.empty() && frame[0] == '\x01' ? 1 : 0;
    e.command = frame.substr(start, 3);
    e.addr = frame.size() >= start + 6 ? std::stoi(frame.substr(start + 3, 3), nullptr, 16) : -1;
    return e;
}

// Lists the events of one address for a failure message. Pauses carry no address and go with the
// frame before them. From 0x040 up an address inside a block finds its block, as 0x05A finds
// 0x050; below that the match is exact.
std::string events_at(const OpRecord& r, int addr) {
    std::ostringstream s;
    bool inside = false;
    for (const Event& e : r.events) {
        if (e.kind == Event::frame) inside = e.addr == addr || (e.addr >= 0x040 && e.addr == (addr & ~0xF));
        if (!inside) continue;
        if (e.kind == Event::pause) s << "  pause\n";
        else s << "  " << e.command << " " << std::hex << e.addr << std::dec << " " << e.note << "\n";
    }
    return s.str();
}

std::string describe(const OpKind& op) {
    return op.read ? "READ RADIO" : "PROGRAM RADIO mode " + std::to_string(op.mode);
}

void check_operation(const OpRecord& r, const std::string& label) {
    SCOPED_TRACE(label + ": " + describe(r.op) + " returned " + std::to_string(r.rc));
    // These two assertions end the check, since a record without a usable result cannot be judged
    // further.
    ASSERT_TRUE(r.returned) << "the operation waited for a key nobody gave";
    ASSERT_TRUE(r.rc == 0 || r.rc == -1) << "the user said yes";

    const std::vector<Transaction> ts = transactions_of(r);
    check_attempts(r, ts);

    if (r.rc == 0) {
        EXPECT_FALSE(r.message_shown) << "a message after success";
        EXPECT_FALSE(r.line_gone) << "success on a line that went away";
    } else {
        EXPECT_TRUE(r.message_shown) << "a failure without its message";
        // A model mismatch can be reported only when programming; a read has no such check in its
        // sequence.
        const std::set<int> allowed = r.op.read ? std::set<int>{MSG_EEPROM_READ_ERROR, MSG_VERIFY_ERROR}
                                                : std::set<int>{MSG_EEPROM_WRITE_ERROR, MSG_VERIFY_ERROR,
                                                                MSG_MODEL_TYPE_UNMATCH};
        EXPECT_TRUE(allowed.count(r.message)) << "message " << r.message;
        if (r.line_gone) {
            EXPECT_EQ(r.message, r.op.read ? MSG_EEPROM_READ_ERROR : MSG_EEPROM_WRITE_ERROR);
            EXPECT_EQ(r.reason_row.substr(1, r.gone_reason.size()), r.gone_reason) << r.reason_row;
        } else {
            EXPECT_EQ(r.reason_row.find("disconnected"), std::string::npos) << r.reason_row;
        }
    }

    if (r.op.read) {
        EXPECT_EQ(r.radio_after, r.radio_before) << "reading changed the radio";
        if (r.rc == 0) {
            for (int a = 0; a < IMAGE_SIZE; ++a)
                if (r.image_after[a] != r.radio_before[a]) {
                    std::ostringstream bytes;
                    for (int k = a & ~0xF; k < (a & ~0xF) + 16; ++k)
                        bytes << std::hex << int(r.image_after[k]) << "/" << int(r.radio_before[k]) << " ";
                    // For a difference at 0x05A this lists the events of blocks 0x040 and 0x050,
                    // then the 16 bytes of 0x050 as image/radio pairs.
                    ADD_FAILURE() << "the image is not what the radio holds at " << a << ":\n"
                                  << events_at(r, (a & ~0xF) - 16) << events_at(r, a & ~0xF) << bytes.str();
                    break;
                }
            // model_decoded comes from a further decode of the image just read. Equality shows
            // that the read had already brought the model in line with the image.
            image_test::expect_same_model(r.model_decoded, r.model_after);
        } else {
            EXPECT_EQ(r.image_after, r.image_before) << "a failed read changed the RadioImage";
            image_test::expect_same_model(r.model_before, r.model_after);
        }
    } else {
        // Holds for a failed write too. run_operation encoded before taking its copies, so a
        // change here comes from the operation itself.
        image_test::expect_same_model(r.model_before, r.model_after);
        EXPECT_EQ(r.image_after, r.image_before) << "the image is not the encoded program";
        check_radio_after_program(r);
    }
}

void Tally::add(const OpRecord& r) {
    ++ops;
    if (r.rc == 0) ++succeeded;
    else ++failed;
    if (r.line_gone) ++gone;
    for (const Event& e : r.events) retries += e.kind == Event::pause;
    // Message 0 means none was recognised, and the upper limit keeps the index inside the 64
    // counters.
    if (r.message > 0 && r.message < 64) ++by_message[r.message];
}

std::string Tally::summary() const {
    std::ostringstream s;
    s << ops << " operations: " << succeeded << " succeeded, " << failed << " failed (" << gone
      << " on a vanished line); " << retries << " retries;";
    for (int n = 0; n < 64; ++n)
        if (by_message[n]) s << " message " << n << " x" << by_message[n];
    return s.str();
}

// The same seed gives the same program, since the generator steps in 32-bit arithmetic that wraps.
// Seed 0 steps to 12345, whose bits from 8 up are 48, so the first channel has rx 32000 + 8 * 48 =
// 32384 and the same tx. rx stays within 32000 to 35192, and tx lies 0, 8 or 16 above it.
void build_program(uint32_t seed, int channels) {
    start_new_program();
    group_count = 1;
    for (int k = 0; k < channels; ++k) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t rx = 32000 + 8 * ((seed >> 8) % 400);
        const uint32_t tx = rx + 8 * ((seed >> 20) % 3);
        image_test::add_channel(0, rx, tx);
    }
}

void OperationDriver::SetUp() {
    ProgramTest::SetUp();
    // run_operation finds the message in the last snapshot, so the snapshots have to be kept.
    screen->keep_snapshots = true;
}

OpRecord OperationDriver::run_operation(const OpKind& op, const std::function<Image()>& radio_contents) {
    OpRecord r;
    r.op = op;
    // Encoding settles fields the encoder owns in the model (the TX ID flags,
    // CTCSS reverse tone): PROGRAM RADIO is then to change neither the model
    // nor, encoding again, the image.
    if (!op.read) encode_image();
    r.model_before = image_test::copy_model();
    r.image_before = current_image();
    r.radio_before = radio_contents();
    // Old snapshots go first, so that back() below cannot return a screen of an earlier operation.
    screen->snapshots.clear();
    // The y answers the question at the start. The Esc is taken only if a message then waits for a
    // key, so an empty script afterwards means a message was shown.
    script({key_for_char('y'), KEY_ESC});
    r.returned = run([&] { r.rc = op.read ? read_radio() : program_radio(op.mode); });
    r.message_shown = screen->script.empty();
    if (r.message_shown && !screen->snapshots.empty()) {
        const auto& shown = screen->snapshots.back();
        r.message = message_on(shown[21]);
        r.reason_row = shown[22];
    }
    // Copied before decode_image below, which writes to the live model.
    r.model_after = image_test::copy_model();
    r.image_after = current_image();
    r.radio_after = radio_contents();
    if (op.read && r.rc == 0) {
        decode_image();
        r.model_decoded = image_test::copy_model();
    }
    // An Esc left over from a success would otherwise stay in the script and could answer a later
    // prompt.
    screen->script.clear();
    return r;
}

}  // namespace reliability
