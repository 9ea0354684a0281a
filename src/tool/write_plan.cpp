/*
 * Decides which blocks and single bytes of the image go to the radio in a given mode. full_plan
 * marks what the mode writes; differing_plan starts from that and clears what the radio already
 * holds; plan_covers answers for one address, and differing_bytes asks it about the full plan for
 * each address of the image. Nothing is sent or kept between calls here.
 */
#include "tool/write_plan.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "image/bytemap.hpp"

namespace tool {
namespace {

constexpr int SINGLE_AT = bytemap::FAMILY_D_SINGLE_BYTES.offset;
static_assert(bytemap::FAMILY_D_SINGLE_BYTES.length == SINGLE_BYTES);

int first_block_address(int mode) { return mode == 0 ? 0x040 : 0x000; }
bool sends_single_bytes(int mode) { return program_family().writes_single_bytes && mode == 0; }

}  // namespace

int WritePlan::block_count() const { return static_cast<int>(std::count(std::begin(blocks), std::end(blocks), true)); }

int WritePlan::single_byte_count() const {
    return static_cast<int>(std::count(std::begin(single_bytes), std::end(single_bytes), true));
}

WritePlan full_plan(int mode) {
    WritePlan plan;
    // A block counts by its first address, so in mode 0 those below 0x040 stay out.
    for (int b = 0; b < IMAGE_BLOCKS; ++b) plan.blocks[b] = b * LINK_BLOCK_SIZE >= first_block_address(mode);
    if (sends_single_bytes(mode)) std::fill(std::begin(plan.single_bytes), std::end(plan.single_bytes), true);
    return plan;
}

WritePlan differing_plan(const uint8_t (&sent)[IMAGE_SIZE], const uint8_t (&radio)[IMAGE_SIZE], int mode) {
    WritePlan plan = full_plan(mode);
    for (int b = 0; b < IMAGE_BLOCKS; ++b) {
        const int a = b * LINK_BLOCK_SIZE;
        plan.blocks[b] = plan.blocks[b] && !std::equal(sent + a, sent + a + LINK_BLOCK_SIZE, radio + a);
    }
    for (int i = 0; i < SINGLE_BYTES; ++i)
        plan.single_bytes[i] = plan.single_bytes[i] && sent[SINGLE_AT + i] != radio[SINGLE_AT + i];
    return plan;
}

bool plan_covers(const WritePlan& plan, int address, int mode) {
    // Tested before the block: in mode 0 the block these bytes lie in is not in the full plan, yet
    // they are sent one by one.
    if (sends_single_bytes(mode) && address >= SINGLE_AT && address < SINGLE_AT + SINGLE_BYTES)
        return plan.single_bytes[address - SINGLE_AT];
    // The address must lie in the image, 0 to IMAGE_SIZE - 1.
    return plan.blocks[address / LINK_BLOCK_SIZE];
}

std::vector<ByteDifference> differing_bytes(const uint8_t (&sent)[IMAGE_SIZE], const uint8_t (&radio)[IMAGE_SIZE],
                                            int mode) {
    const WritePlan all = full_plan(mode);
    std::vector<ByteDifference> out;
    for (int a = 0; a < IMAGE_SIZE; ++a)
        if (plan_covers(all, a, mode) && sent[a] != radio[a]) out.push_back({a, sent[a], radio[a]});
    return out;
}

}  // namespace tool
