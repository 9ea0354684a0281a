// The channel page's room for groups and channels: it asks the memory gauge,
// not what the memory line showed last (the line itself: frame/test_toolkit.cpp).
#include <gtest/gtest.h>

#include "edit/page4_channels.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/memory.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace {

class MemoryLine : public testing_support::ProgramTest {
protected:
    void add_group(int channels) {
        groups[group_count++].channel_count = static_cast<uint8_t>(channels);
        total_channel_count += channels;
    }
};

TEST_F(MemoryLine, ChannelPageAsksTheGaugeNotTheLastDrawing) {
    // A full memory line drawn earlier says nothing about the program now.
    add_group(family::CHANNEL_LIMIT);
    show_memory_left(0);
    ASSERT_EQ(channel_memory_full, 1);
    reset_whole_program();
    EXPECT_TRUE(memory_left().channel_full == false);
    EXPECT_EQ(channel_edit::add_group(), 0) << "an empty program has room for a group";
    EXPECT_GE(channel_edit::add_channel(0), 0);

    // And the other way round: no drawing since the memory filled up.
    reset_whole_program();
    channel_memory_full = 0;
    add_group(family::CHANNEL_LIMIT);
    EXPECT_FALSE(channel_edit::can_add_channel(0));
    EXPECT_FALSE(channel_edit::can_add_group());
}

}  // namespace
