// What PROGRAM RADIO writes into a radio, block by block, and which of it a
// radio already holds: `program` writes only the rest, `verify` reports it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "link/radio_link.hpp"

namespace tool {

// Family D's single bytes 0x03B to 0x03E, sent one by one in mode 0.
inline constexpr int SINGLE_BYTES = 4;

struct WritePlan {
    bool single_bytes[SINGLE_BYTES] {};  // family D, mode 0
    bool blocks[IMAGE_BLOCKS] {};
    int block_count() const;
    int single_byte_count() const;
    bool empty() const { return block_count() == 0 && single_byte_count() == 0; }
};

// Everything PROGRAM RADIO writes in `mode`: mode 0 the blocks from 0x040
// (and family D's single bytes), any other mode every block from 0x000.
WritePlan full_plan(int mode);
// Of the full plan, what `radio` does not already hold of `sent`.
WritePlan differing_plan(const uint8_t (&sent)[IMAGE_SIZE], const uint8_t (&radio)[IMAGE_SIZE], int mode);
// True when the plan writes the byte at `address`.
bool plan_covers(const WritePlan& plan, int address, int mode);

// One byte in which a radio differs from what would be written.
struct ByteDifference {
    int address;
    uint8_t sent, radio;
};
// Every byte PROGRAM RADIO in `mode` would write that `radio` holds otherwise.
std::vector<ByteDifference> differing_bytes(const uint8_t (&sent)[IMAGE_SIZE], const uint8_t (&radio)[IMAGE_SIZE],
                                            int mode);

}  // namespace tool
