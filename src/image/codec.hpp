// The two codecs between the RadioImage and the working model.
#pragma once

// Rebuilds the whole working model from radio_image; never fails.
void decode_image();
// Writes the working model into radio_image in place; bytes it does not own keep their value.
void encode_image();
