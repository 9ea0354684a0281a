// What READ RADIO and PROGRAM RADIO put on the line, and the least time that
// takes at 9600 baud with both directions paced: every byte of the frames and
// of the answers at 11 bits a byte, plus the pauses the protocol asks for.
// One home for the floor of the programmers' rows and of qd6tool's.
#pragma once
#include <string>

#include "bench_util.hpp"
#include "family/this_family.hpp"

namespace bench {

// 8 data bits, 2 stop bits and a start bit at 9600 baud.
inline constexpr double BYTE_S = 11.0 / 9600.0;

// Frame and reply sizes, in bytes.
inline constexpr int REQ_BYTE_READ = 8, REPLY_BYTE_READ = 6;   // "120": SOH 120 AAA CR / 120 DD CR
inline constexpr int REQ_BYTE_WRITE = 10, REPLY_ACK = 1;       // "110": SOH 110 AAA DD CR / ACK
inline constexpr int REQ_BLOCK_WRITE = 40;                     // "130"
inline constexpr int REQ_BLOCK_READ = 8, REPLY_BLOCK = 36;     // "140": SOH 140 AAA CR / 140 + 32 digits + CR
inline constexpr int READ_BLOCKS = 128, PROGRAM_BLOCKS = 124;  // all blocks; blocks from 0x040
inline constexpr int MODEL_CHECK_READS = 5;                    // 0x00E 0x01D 0x030 0x01B 0x01C
inline constexpr int SINGLE_WRITES = family::IS_D ? 4 : 0;     // 0x03B .. 0x03E

// What one operation puts on the line.
struct Traffic {
    int to_radio = 0;    // bytes the programmer sends
    int from_radio = 0;  // bytes the radio answers
    int pauses_ms = 0;   // the pauses the protocol asks for
    int blocks = 0;
    int transactions = 0;  // blocks and single-byte transactions

    // One operation after the other on the same line.
    constexpr Traffic operator+(const Traffic& o) const {
        return {to_radio + o.to_radio, from_radio + o.from_radio, pauses_ms + o.pauses_ms, blocks + o.blocks,
                transactions + o.transactions};
    }
};

// READ RADIO: every block, each read twice.
inline constexpr Traffic READ_TRAFFIC{READ_BLOCKS * 2 * REQ_BLOCK_READ, READ_BLOCKS * 2 * REPLY_BLOCK,
                                      READ_BLOCKS * 7, READ_BLOCKS, READ_BLOCKS};
// PROGRAM RADIO mode 0: the model check's reads, family D's single bytes,
// the blocks from 0x040, each read back.
inline constexpr Traffic PROGRAM_TRAFFIC{
    MODEL_CHECK_READS * REQ_BYTE_READ + SINGLE_WRITES * REQ_BYTE_WRITE +
        PROGRAM_BLOCKS * (REQ_BLOCK_WRITE + REQ_BLOCK_READ),
    MODEL_CHECK_READS * REPLY_BYTE_READ + SINGLE_WRITES * REPLY_ACK +
        PROGRAM_BLOCKS * (REPLY_ACK + REPLY_BLOCK),
    (MODEL_CHECK_READS + SINGLE_WRITES) * 2 + PROGRAM_BLOCKS * 7, PROGRAM_BLOCKS,
    PROGRAM_BLOCKS + MODEL_CHECK_READS + SINGLE_WRITES};

// The blocks (and family D's single bytes) written, each read back: what
// PROGRAM RADIO puts on the line when only some blocks differ.
inline constexpr Traffic written_traffic(int blocks, int single_bytes) {
    return {single_bytes * REQ_BYTE_WRITE + blocks * (REQ_BLOCK_WRITE + REQ_BLOCK_READ),
            single_bytes * REPLY_ACK + blocks * (REPLY_ACK + REPLY_BLOCK), single_bytes * 2 + blocks * 7, blocks,
            blocks + single_bytes};
}
// The model check's five reads.
inline constexpr Traffic MODEL_CHECK_TRAFFIC{MODEL_CHECK_READS * REQ_BYTE_READ, MODEL_CHECK_READS * REPLY_BYTE_READ,
                                             MODEL_CHECK_READS * 2, 0, MODEL_CHECK_READS};

// The two-direction floor of `t`, in seconds.
inline double wire_floor_s(const Traffic& t) { return (t.to_radio + t.from_radio) * BYTE_S + t.pauses_ms / 1000.0; }

// "floor 13.803 s (2048 bytes to the radio + ...)": the reference column.
inline std::string floor_reference(const Traffic& t) {
    return fmt("floor %.3f s", wire_floor_s(t)) + " (" + std::to_string(t.to_radio) + " bytes to the radio + " +
           std::to_string(t.from_radio) + " answer bytes, both directions paced, + " + std::to_string(t.pauses_ms) +
           " ms pauses)";
}

// A paced run's row against its floor: the wall time, the floor, the ratio.
// False when the goal is missed.
inline bool print_floor_row(int row, const std::string& what, double wall, const Traffic& t, double goal) {
    const std::string goal_text = fmt("<= %.2f", goal);
    const double ratio = wall / wire_floor_s(t);
    print_row(row, what, fmt("%.3f s", wall), floor_reference(t), fmt("%.4f", ratio), goal_text, ratio <= goal);
    return ratio <= goal;
}

}  // namespace bench
