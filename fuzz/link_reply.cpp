// Fuzz target: whatever the radio sends back, through the link's reply handling.
//
// The input is the radio's side of the conversation, cut into answers: each
// frame the programmer sends releases the next answer, a length byte followed
// by that many bytes (fewer at the end of the input). When no answer is
// waiting, the wait ends at once on a fake clock, so a run has no real timing
// in it. READ IMAGE, WRITE IMAGE and the byte read each get the whole input.
// Nothing may crash or overrun; every result is one of the documented codes,
// and a failed read leaves the image in memory untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"

namespace {

class FuzzLine : public platform::SerialLine {
public:
    FuzzLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool write_all(const uint8_t*, size_t) override {
        if (pos_ < size_) {
            size_t len = data_[pos_++];
            if (len > size_ - pos_) len = size_ - pos_;
            arrived_.append(reinterpret_cast<const char*>(data_ + pos_), len);
            pos_ += len;
        }
        return true;
    }
    long read_some(uint8_t* buf, size_t n) override {
        // Hand out at most 7 bytes at a time, so lines arrive in pieces too.
        size_t k = std::min({n, arrived_.size(), size_t{7}});
        std::memcpy(buf, arrived_.data(), k);
        arrived_.erase(0, k);
        return static_cast<long>(k);
    }
    platform::SerialWait wait_readable(uint32_t timeout_ms) override {
        if (!arrived_.empty()) return platform::SerialWait::readable;
        platform::clock().sleep_ms(timeout_ms);
        return platform::SerialWait::timed_out;
    }
    void drain() override { arrived_.clear(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string arrived_;
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        platform::use_headless();
        return true;
    }();
    (void)ready;
    platform::FakeClock clock;
    platform::set_clock(&clock);

    {
        FuzzLine line(data, size);
        link_use_line(&line);
        uint8_t out = 0;
        int r = link_read_byte(0x00E, out);
        check(r == 0 || r == -1);
    }
    {
        FuzzLine line(data, size);
        link_use_line(&line);
        std::memset(radio_image, 0xA5, IMAGE_SIZE);
        int r = read_image();
        check(r == 0 || r == -1 || r == -2);
        if (r != 0)
            for (int i = 0; i < IMAGE_SIZE; ++i) check(radio_image[i] == 0xA5);
    }
    {
        FuzzLine line(data, size);
        link_use_line(&line);
        int r = write_image(size > 0 && (data[0] & 1) ? 1 : 0);
        check(r == 0 || r == -1 || r == -2);
    }
    link_use_line(nullptr);
    platform::set_clock(nullptr);
    return 0;
}
