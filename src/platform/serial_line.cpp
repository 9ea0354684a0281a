// What every kind of line shares, the same on every system.
#include "platform/serial.hpp"

namespace platform {

const std::string& SerialLine::error() const {
    static const std::string none;
    return none;
}

}  // namespace platform
