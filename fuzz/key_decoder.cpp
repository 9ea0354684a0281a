// Fuzz target: arbitrary terminal input through the key decoder.
//
// The bytes come from a fake source in which "no byte now" means the sequence
// delay has run out, so the run has no timing in it. Every key word must come
// from at least one byte, and the decoder must consume the whole input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.hpp"

namespace {

class FuzzBytes : public platform::ByteSource {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int next_byte(int) override { return pos_ < size_ ? data_[pos_++] : NO_BYTE; }
    size_t consumed() const { return pos_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes bytes(data, size);
    platform::KeyDecoder decoder(bytes);
    size_t keys = 0;
    while (decoder.next_key(0)) {
        if (++keys > size) std::abort();  // a key out of nothing
    }
    if (bytes.consumed() != bytes.size()) std::abort();  // input left unread
    // A second round on the exhausted source gives nothing.
    if (decoder.next_key(0)) std::abort();
    return 0;
}
