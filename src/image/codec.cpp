#include "image/codec.hpp"

// Placeholders until the codecs are built.
void decode_image() {}
void encode_image() {}
