#include "platform/named_line.hpp"

#include "platform/network_line.hpp"

namespace platform {

namespace {

// The kind of line a name's form gives: a network line for tcp:// and
// rfc2217://, a local device for anything else.
std::unique_ptr<SerialLine> line_for(const std::string& name) {
    if (is_network_line_name(name)) return std::make_unique<NetworkLine>();
    return std::make_unique<SerialPort>();
}

}  // namespace

bool NamedLine::open(const std::string& name) {
    close();
    name_ = name;
    network_ = is_network_line_name(name);
    line_ = line_for(name);
    return line_->open(name);
}

void NamedLine::close() {
    if (line_) line_->close();
}

}  // namespace platform
