// The two codecs between the RadioImage and the working model.
#pragma once
#include <cstdint>

// Rebuilds the whole working model from radio_image; never fails and never
// changes the image.
void decode_image();
// Writes the working model into radio_image in place; bytes it does not own keep their value.
void encode_image();

// The steps of decode_image, in the order it calls them.
void decode_initial_data();
// Ends with decode_id_memories; returns the memory-channel mask (channel c
// in bit c) for decode_channels, 0 in a family without one.
uint16_t decode_common_data();
void decode_id_memories();
// Returns the image offset where the channel records begin.
uint16_t decode_selcall_menus();
// Decodes the channels from `offset` and leaves it just past the last record
// read; `memory_mask` is what decode_common_data returned.
void decode_channels(uint16_t& offset, uint16_t memory_mask);

// The steps of encode_image, in the order it calls them.
void encode_initial_data();
void encode_common_data();   // writes the ID memories and the USER tones too
void encode_id_memories();
// Returns the image offset just past the last menu record.
uint16_t encode_selcall_menus();
// Writes the channels from `offset` and leaves it just past the last record.
void encode_channels(uint16_t& offset);
