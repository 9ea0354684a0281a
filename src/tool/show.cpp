/*
 * Turns one tree of nodes into two outputs: a text page laid out like the editing screens, and
 * JSON. For text, render_show prints a heading per top-level node, and section_body and list_body
 * call each other down the tree, appending to one string while the indent and label width travel
 * as arguments. For JSON, json_node recurses over the same tree and ignores labels. A node's kind,
 * key and flags choose its layout, so a renamed key can change how a list is printed. Nothing here
 * changes the tree.
 */
#include "tool/show.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "image/model.hpp"
#include "tool/json.hpp"

namespace tool {

namespace {

// The widest label of a section and of the headings in it, so that the
// values of one page line up.
size_t widest_label(const Node& section) {
    size_t w = 0;
    for (const Node& n : section.items) {
        // A section without a key is only a heading, so the labels under it compete for the same
        // width. Nodes marked id are left out because section_body doesn't print them.
        if (n.kind == Node::Kind::section && n.key.empty())
            w = std::max(w, widest_label(n));
        else if (!n.id)
            w = std::max(w, n.label.size());
    }
    return w;
}

// A text longer than w comes back uncut, so an overlong cell pushes the rest of its row to the
// right.
std::string pad(const std::string& s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

void line(std::string& out, int indent, const std::string& text) {
    out.append(static_cast<size_t>(indent), ' ');
    out += text;
    out += '\n';
}

void value_line(std::string& out, int indent, const Node& n, size_t width) {
    line(out, indent, pad(n.label, width) + " : " + n.text);
}

std::string item_text(const Node& n, const char* key) {
    const Node* v = n.find(key);
    return v ? v->text : "";
}

// The tone column of a channel: "C 88.5", "D 023N", "-".
std::string tone_cell(const Node& ch, const char* dir) {
    // With dir "rx" the lookups are rx_ctcss, then rx_dcs. A DCS text "023" whose phase text
    // begins with N gives "D 023N"; a missing phase adds nothing.
    const std::string d(dir);
    if (const Node* c = ch.find(d + "_ctcss")) return "C " + c->text;
    if (const Node* c = ch.find(d + "_dcs")) return "D " + c->text + item_text(ch, (d + "_dcs_phase").c_str()).substr(0, 1);
    return "-";
}

struct Column {
    const char* header;
    const char* key;  // null: computed
    size_t width;
};

std::string cell(const Node& ch, const Column& c) {
    // Computed columns are told apart by the first letter of their header: R reads the receive
    // tone, anything else the transmit tone.
    if (c.key == nullptr) return tone_cell(ch, c.header[0] == 'R' ? "rx" : "tx");
    std::string t = item_text(ch, c.key);
    if (std::string(c.key) == "tone_lockout" && t.size() > 3) t = t.substr(0, 3);
    return t;
}

void channel_table(std::string& out, const Node& channels) {
    std::vector<Column> cols = {{"CH", "channel", 3},          {"RX MHz", "rx_frequency", 10},
                                {"TX MHz", "tx_frequency", 10}, {"RX TONE", nullptr, 9},
                                {"TX TONE", nullptr, 9},        {"TOT", "tx_timer", 4},
                                {"TIT", "tx_inhibit_timer", 4}, {"BLO", "busy_lockout", 4},
                                {"TLO", "tone_lockout", 4},     {"PWR", "tx_high_power_inhibit", 4},
                                {"SEL", "selcall_menu", 4},     {"EMG", "emergency_channel", 4}};
    // The order of these pushes is the order on the page, so the tag stays last.
    if (program_family().has_priority_channels) cols.push_back({"PRI", "priority_channel", 5});
    if (program_family().has_memory_channel_mask) cols.push_back({"MEM", "memory_channel", 4});
    if (program_family().has_channel_tags) cols.push_back({"TAG", "channel_tag", 8});
    std::string head;
    for (const Column& c : cols) head += pad(c.header, c.width) + " ";
    while (!head.empty() && head.back() == ' ') head.pop_back();
    line(out, 4, head);
    for (const Node& ch : channels.items) {
        std::string row;
        for (const Column& c : cols) {
            std::string t = cell(ch, c);
            // The comparison is on text and affects this table alone: with a limit of 16, channel
            // "16" prints as AUX, while JSON keeps "16".
            if (std::string(c.header) == "CH" && program_family().has_aux_channel &&
                t == std::to_string(program_family().channel_limit))
                t = "AUX";
            row += pad(t, c.width) + " ";
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        line(out, 4, row);
    }
}

void section_body(std::string& out, const Node& sec, int indent, size_t width);

void list_body(std::string& out, const Node& list, int indent, size_t width) {
    if (list.key == "channels") {
        channel_table(out, list);
        return;
    }
    // Empty lists vanish except these three, which fall through to the joined line below and print
    // their label with nothing after the colon.
    if (list.items.empty() && list.key != "user_tones" && list.key != "address" && list.key != "comment") return;
    // The first item decides for the whole list, so a list must not mix values and sections.
    bool values = !list.items.empty() && list.items.front().kind == Node::Kind::value;
    if (values && list.key != "user_tones") {  // address and comment lines, one a line
        for (size_t i = 0; i < list.items.size(); ++i)
            line(out, indent, pad(i == 0 ? list.label : "", width) + " : " + list.items[i].text);
        return;
    }
    if (values || list.items.empty()) {
        std::string joined;
        for (const Node& v : list.items) joined += (joined.empty() ? "" : ", ") + v.text;
        line(out, indent, pad(list.label, width) + " : " + joined);
        return;
    }
    if (list.key == "id_memories") {
        line(out, indent, "< " + list.label + " >");
        for (const Node& m : list.items)
            line(out, indent + 2, pad(m.label, 9) + " : " + item_text(m, "format").substr(0, 1) + " " + item_text(m, "code"));
        return;
    }
    for (const Node& entry : list.items) {
        // Every entry of groups must have a channels child, as the count is read straight from the
        // lookup.
        const std::string count = list.key == "groups" ? "  (" + std::to_string(entry.find("channels")->items.size()) + " channels)" : "";
        line(out, indent, entry.label + count);
        section_body(out, entry, indent + 2, widest_label(entry));
    }
}

void section_body(std::string& out, const Node& sec, int indent, size_t width) {
    for (const Node& n : sec.items) {
        if (n.id) continue;
        switch (n.kind) {
        case Node::Kind::value: value_line(out, indent, n, width); break;
        case Node::Kind::list: list_body(out, n, indent, width); break;
        case Node::Kind::section:
            if (n.key.empty()) {
                line(out, indent, "( " + n.label + " )");
                // The outer width is passed on because widest_label already counted these labels;
                // a section with its own key, below, is measured afresh.
                section_body(out, n, indent + 2, width);
            } else if (n.key == "status_tags" || n.key == "call_tags") {
                std::string joined;
                // Tags share one line as key:text pairs, two spaces apart.
                for (const Node& t : n.items) joined += (joined.empty() ? "" : "  ") + t.key + ":" + t.text;
                line(out, indent, pad(n.label, width) + " : " + joined);
            } else {
                line(out, indent, "( " + n.label + " )");
                section_body(out, n, indent + 2, widest_label(n));
            }
            break;
        }
    }
}

// Values are written as JSON strings, numbers included. Nodes marked id, which the text page
// skips, are kept here.
void json_node(json::Writer& w, const Node& n) {
    switch (n.kind) {
    case Node::Kind::value: w.string(n.text); break;
    case Node::Kind::list:
        w.begin_array();
        for (const Node& item : n.items) json_node(w, item);
        w.end();
        break;
    case Node::Kind::section: {
        // Members are gathered first so that keyless headings dissolve into one object; their keys
        // must therefore differ from those of the surrounding section.
        std::vector<const Node*> members;
        // A heading's values are members of the section around it.
        auto collect = [&](auto&& self, const Node& s) -> void {
            // The lambda receives itself as self because it can't call itself by name.
            for (const Node& item : s.items) {
                if (item.shown_only) continue;
                if (item.kind == Node::Kind::section && item.key.empty())
                    self(self, item);
                else
                    members.push_back(&item);
            }
        };
        collect(collect, n);
        w.begin_object();
        for (const Node* m : members) {
            w.key(m->key);
            json_node(w, *m);
        }
        w.end();
        break;
    }
    }
}

}  // namespace

std::string render_show(const Node& root, const std::string& file) {
    std::string out;
    line(out, 0, std::string(program_family().program_title) + "  " + file);
    for (const Node& n : root.items) {
        if (n.kind == Node::Kind::value) continue;  // the family is in the title
        if (n.key == "groups") {
            line(out, 0, "");
            line(out, 0, "EDIT PROGRAM (4/4)  < CHANNEL DATA >");
            if (n.items.empty()) line(out, 2, "NO GROUP AVAILABLE");
            // Width 0 will do, since list_body measures each group entry itself. An empty list
            // prints nothing more here.
            list_body(out, n, 2, 0);
            continue;
        }
        line(out, 0, "");
        line(out, 0, n.key == "selcall" ? "EDIT PROGRAM (3/4)  < " + n.label + " >" : n.label);
        section_body(out, n, 2, widest_label(n));
    }
    return out;
}

std::string render_json(const Node& root) {
    json::Writer w;
    json_node(w, root);
    return w.text() + "\n";
}

}  // namespace tool
