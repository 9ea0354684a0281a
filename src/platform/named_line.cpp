#include "platform/named_line.hpp"

namespace platform {

bool NamedLine::open(const std::string& name) {
    close();
    network_ = is_network_line_name(name);
    return network_ ? net_.open(name) : local_.open(name);
}

void NamedLine::close() {
    local_.close();
    net_.close();
}

}  // namespace platform
