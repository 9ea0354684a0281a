#include "tool/yaml_export.hpp"

#include <regex>
#include <yaml-cpp/yaml.h>

#include "tool/settings.hpp"

namespace tool {

namespace {

void emit_node(YAML::Emitter& e, const Node& n);

// Plain numbers stay plain (rx_frequency: 451.12500); every other text, and a
// number with a leading zero such as DCS 023, is quoted so that no YAML reader
// takes OFF for a boolean or 023 for a number.
bool plain_number(const std::string& t) {
    static const std::regex number("(0|[1-9][0-9]*)(\\.[0-9]+)?");
    return std::regex_match(t, number);
}

// A heading's values are written into the map around it.
void emit_members(YAML::Emitter& e, const Node& section) {
    for (const Node& item : section.items) {
        if (item.shown_only) continue;
        if (item.kind == Node::Kind::section && item.key.empty()) {
            emit_members(e, item);
            continue;
        }
        if (item.key == "raw")
            e << YAML::Comment("the bytes no setting covers: a row of 16 from each address, -- where a setting gives the byte");
        e << YAML::Key << item.key << YAML::Value;
        emit_node(e, item);
    }
}

void emit_node(YAML::Emitter& e, const Node& n) {
    switch (n.kind) {
    case Node::Kind::value:
        if (plain_number(n.text))
            e << n.text;
        else
            e << YAML::DoubleQuoted << bytes_as_characters(n.text);
        break;
    case Node::Kind::list: {
        const bool flow = !n.items.empty() && n.items.front().kind == Node::Kind::value;
        if (flow) e << YAML::Flow;
        e << YAML::BeginSeq;
        for (const Node& item : n.items) emit_node(e, item);
        e << YAML::EndSeq;
        break;
    }
    case Node::Kind::section:
        e << YAML::BeginMap;
        emit_members(e, n);
        e << YAML::EndMap;
        break;
    }
}

}  // namespace

std::string render_yaml(const Node& root) {
    // Texts from a radio may hold any byte: the file shows those from 0x80
    // up as escapes ("\xE9"), which import reads back as the same bytes.
    YAML::Emitter e;
    e.SetOutputCharset(YAML::EscapeNonAscii);
    e << YAML::Comment("KL640 program; qd6tool import turns it back into a .ROM file");
    emit_node(e, root);
    return std::string(e.c_str()) + "\n";
}

}  // namespace tool
