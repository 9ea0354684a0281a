/*
 * Builds the tree of named values from the globals of the working model and flattens it for
 * comparing. describe_program() puts the parts together from describe functions that return their
 * nodes by value, while tables of settings supply the keys, labels and getters of the plain
 * values. flatten() walks the finished tree, joins labels and keys on the way down and leaves out
 * entry numbers and repeated values. describe_raw() stands apart: it covers the image bytes no
 * setting gives and is not part of describe_program()'s tree.
 */
#include "tool/program_tree.hpp"

#include <algorithm>
#include <cstdio>

#include "family/family.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "storage/program_file.hpp"
#include "tool/settings.hpp"

namespace st = setting_texts;

namespace tool {

Node Node::value(std::string key, std::string label, std::string text) {
    Node n;
    n.kind = Kind::value;
    n.key = std::move(key);
    n.label = std::move(label);
    n.text = std::move(text);
    return n;
}

Node Node::section(std::string key, std::string label) {
    Node n;
    n.kind = Kind::section;
    n.key = std::move(key);
    n.label = std::move(label);
    return n;
}

Node Node::list(std::string key, std::string label) {
    Node n;
    n.kind = Kind::list;
    n.key = std::move(key);
    n.label = std::move(label);
    return n;
}

// The reference points into `items` and is good only until the next add() to the same node, which
// may move the elements. Fill a child before adding its sibling.
Node& Node::add(Node n) {
    items.push_back(std::move(n));
    return items.back();
}

// Looks at the direct items only, not below them, and gives the first match.
const Node* Node::find(const std::string& k) const {
    for (const Node& n : items)
        if (n.key == k) return &n;
    return nullptr;
}

std::string tag_number_text(const Tag& t) {
    char number[8];
    // Status tags (kind 0) are numbered without padding, the others with two digits: number 7
    // gives "7" or "07".
    std::snprintf(number, sizeof number, t.kind == 0 ? "%d" : "%02d", t.number);
    return number;
}

std::string tag_text(const Tag& t) {
    std::string s = fixed_text(t.text, sizeof t.text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

namespace {

// The number of a list entry. flatten_into() uses it as the entry's key, but only when it is the
// entry's first item, so add it before anything else.
Node number_id(const char* key, const char* label, int n) {
    Node v = Node::value(key, label, std::to_string(n));
    v.id = true;
    return v;
}

// `target` tells the getters whose values to read: the program's by default, else those of one
// menu or channel. add() returns the new node, which is how the shown_only mark gets onto it.
void add_scalars(Node& to, const std::vector<Scalar>& scalars, const Target& target = PROGRAM) {
    for (const Scalar& s : scalars)
        to.add(Node::value(s.key, trim_label(s.label), value_text(s, s.get(target)))).shown_only = s.shown_only;
}

// With `headings` true the sections get empty keys, so their values fall into the map of `to`;
// otherwise each section becomes a map under its own key.
void add_sections(Node& to, const std::vector<Section>& sections, bool headings) {
    for (const Section& sec : sections) {
        Node& n = to.add(Node::section(headings ? "" : sec.key, sec.title));
        add_scalars(n, sec.scalars);
    }
}

std::string header_text(const HeaderText& t) { return trim(std::string_view(t, HEADER_TEXT_LENGTH)); }

Node describe_header() {
    Node h = Node::section("header", "HEADER");
    h.add(Node::value("name", "NAME", header_text(program_header.name)));
    Node& address = h.add(Node::list("address", "ADDRESS"));
    for (const HeaderText& t : program_header.address) address.add(Node::value("", "", header_text(t)));
    h.add(Node::value("telephone", "TELEPHONE", header_text(program_header.telephone)));
    Node& comment = h.add(Node::list("comment", "COMMENT"));
    for (const HeaderText& t : program_header.comment) comment.add(Node::value("", "", header_text(t)));
    return h;
}

// Only 1 reads as DTMF; every other byte, an erased 0xFF included, reads as SELCALL.
std::string code_format_text(uint8_t format) { return format == 1 ? "DTMF" : "SELCALL"; }

Node describe_id_memories() {
    Node list = Node::list("id_memories", "ID MEMORY");
    for (int position = 0; position < ID_MEMORY_COUNT; ++position) {
        const int entry = (position + 1) % ID_MEMORY_COUNT;  // MEMORY 1 to 9, then 0, as page 2
        const IdMemory& m = dtmf_data.id_memory[entry];
        Node& n = list.add(Node::section("", trim_label(st::MEMORY_LABELS[entry])));
        // This number, not the position, becomes the key: MEMORY 0 is listed last and still
        // flattens to "dtmf.id_memories.0".
        n.add(number_id("memory", "MEMORY", entry));
        n.add(Node::value("format", "FORMAT", code_format_text(m.code_format)));
        n.add(Node::value("code", "CODE", fixed_text(m.code, sizeof m.code)));
    }
    return list;
}

// `m` counts from 0, a tag's menu_number from 1, hence the m + 1 below. The section is added even
// when no tag matches, so a menu without tags still has both keys.
void add_tags(Node& menu, int m, uint8_t kind) {
    Node& tags_node = menu.add(Node::section(kind == 0 ? "status_tags" : "call_tags",
                                             kind == 0 ? "STATUS TAG" : "CALL TAG"));
    for (const Tag& t : tags) {
        if (t.menu_number != m + 1 || t.kind != kind) continue;
        const std::string number = tag_number_text(t);
        tags_node.add(Node::value(number, number, tag_text(t)));
    }
}

Node describe_menu(int m) {
    SelcallMenu& menu = selcall_menus[m];
    Node n = Node::section("", "menu " + std::to_string(m + 1));
    n.add(number_id("menu", "SELCALL NUMBER", m + 1));
    for (const CodeSetting& c : code_settings()) {
        const std::string label = trim_label(c.label);
        // A null getter means the code has no choice of format. Where there is one, its value
        // comes before the code itself, under the code's key with "_format" added.
        if (c.format)
            n.add(Node::value(std::string(c.key) + "_format", label + " FORMAT", code_format_text(*c.format(menu))));
        n.add(Node::value(c.key, label, fixed_text(c.chars(menu), c.length)));
    }
    add_scalars(n, menu_scalars(), menu_target(m));
    // Family D's pages show no tags, but its radio is sent them as family A's.
    add_tags(n, m, 0);
    add_tags(n, m, 1);
    return n;
}

Node describe_selcall() {
    Node s = Node::section("selcall", "SELCALL DATA");
    // While user_tone_menu is NOT_SET the list is left out altogether rather than shown empty.
    if (user_tone_menu != NOT_SET) {
        Node& tones = s.add(Node::list("user_tones", trim_label(st::LABEL_TONE_FREQUENCY)));
        // An index past the tone table is shown as its number, which also keeps the lookup within
        // the table.
        for (uint8_t t : user_tones)
            tones.add(Node::value("", "", t < st::USER_TONE_INDEXES ? trim(st::SELCALL_TONE_FREQUENCIES[t])
                                                                    : std::to_string(t)));
    }
    Node& menus = s.add(Node::list("menus", "SELCALL MENU"));
    // The count comes from the program and is capped, so a larger one cannot take the loop past
    // MAX_SELCALL_MENUS entries. describe_groups() caps its two counts in the same way.
    for (int m = 0; m < std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS); ++m) menus.add(describe_menu(m));
    return s;
}

void add_tones(Node& n, const ChannelRecord& ch) {
    // Nothing is added when tones are off or both indexes are 0. As soon as one index is set, both
    // directions are listed, the other with the text for index 0.
    if (ch.tone_select == TONE_NONE || (ch.rx_tone_index == 0 && ch.tx_tone_index == 0)) return;
    const bool dcs = ch.tone_select == TONE_DCS;
    if (dcs) {
        n.add(Node::value("rx_dcs", trim_label(st::LABEL_RX_DCS), dcs_code_text(ch.rx_tone_index)));
        n.add(Node::value("tx_dcs", trim_label(st::LABEL_TX_DCS), dcs_code_text(ch.tx_tone_index)));
        // The mask keeps the index to the two choices: an erased 0xFF reads as choice 1 instead of
        // running past the table.
        n.add(Node::value("rx_dcs_phase", trim_label(st::LABEL_RX_DCS_PHASE), trim(st::PHASE_CHOICES[ch.rx_dcs_phase & 1])));
        n.add(Node::value("tx_dcs_phase", trim_label(st::LABEL_TX_DCS_PHASE), trim(st::PHASE_CHOICES[ch.tx_dcs_phase & 1])));
    } else {
        n.add(Node::value("rx_ctcss", trim_label(st::LABEL_RX_CTCSS), ctcss_tone_text(ch.rx_tone_index)));
        n.add(Node::value("tx_ctcss", trim_label(st::LABEL_TX_CTCSS), ctcss_tone_text(ch.tx_tone_index)));
    }
}

// An RX frequency never set shows, as on the channel page, as the band's
// lower limit.
uint32_t shown_rx(uint32_t steps) {
    // Steps count from band_base() in units of step_unit(), so the lower limit is turned into such
    // a count. With a base of 400 MHz, a limit of 403 MHz and a unit of 5 kHz the result would be
    // 600.
    return steps != NO_FREQUENCY ? steps : (band_low_limit() - band_base()) / step_unit();
}

Node describe_channel(int g, int c) {
    const ChannelRecord& ch = groups[g].channels[c];
    Node n = Node::section("", "channel " + std::to_string(c + 1));
    n.add(number_id("channel", "CHANNEL NUMBER", c + 1));
    n.add(Node::value("rx_frequency", trim_label(st::LABEL_RX_FREQUENCY), channel_frequency_text(ch.rx_frequency_steps, false)));
    n.add(Node::value("tx_frequency", trim_label(st::LABEL_TX_FREQUENCY), channel_frequency_text(ch.tx_frequency_steps, true)));
    add_tones(n, ch);
    add_scalars(n, channel_scalars(), channel_target(g, c));
    {  // as the tags, sent to a family D radio too
        // A first byte of 0xFF means that the channel has no tag. The cast matters where plain
        // char is signed: the byte would then be -1 and differ from 0xFF.
        const bool on = static_cast<uint8_t>(ch.channel_tag[0]) != 0xFF;
        n.add(Node::value("channel_tag", trim_label(st::LABEL_CHANNEL_TAG),
                          on ? fixed_text(ch.channel_tag, sizeof ch.channel_tag) : "OFF"));
    }
    return n;
}

Node describe_groups() {
    Node list = Node::list("groups", "CHANNEL DATA");
    for (int g = 0; g < std::min<int>(group_count, GROUP_RECORDS); ++g) {
        Node& group = list.add(Node::section("", "group " + std::to_string(g + 1)));
        group.add(number_id("group", "GROUP NUMBER", g + 1));
        Node& channels = group.add(Node::list("channels", "CHANNELS"));
        for (int c = 0; c < std::min<int>(groups[g].channel_count, CHANNELS_PER_GROUP); ++c)
            channels.add(describe_channel(g, c));
    }
    return list;
}

// Goes depth first, with the labels so far in `path` and the keys so far in `key`. Channel 5 of
// group 2 passes through "group 2" and "groups.2", then "groups.2.channels", and its RX frequency
// ends as "groups.2.channels.5.rx_frequency" under the path "group 2 channel 5" plus its label.
void flatten_into(const Node& n, const std::string& path, const std::string& key, std::vector<FlatValue>& out) {
    // An empty part brings no separator with it, so a page without a label leaves no leading
    // blank.
    auto join = [](const std::string& a, const std::string& b, const char* sep) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        return a + sep + b;
    };
    if (n.kind == Node::Kind::value) {
        // Entry numbers are already in the key and label of their entry, and shown_only values
        // appear elsewhere in the tree; listing either would report one difference twice.
        if (!n.id && !n.shown_only) out.push_back({path, key, n.text});
        return;
    }
    int index = 0;
    for (const Node& item : n.items) {
        ++index;
        std::string p = path, k = key;
        if (n.kind == Node::Kind::list) {
            // An entry of values (addresses, user tones) is named by its position.
            p = join(path, item.kind == Node::Kind::value ? n.label + " " + std::to_string(index) : item.label, " ");
            k = join(key, std::to_string(index), ".");
            // Values directly in a list have no label or key of their own: the second address line
            // becomes "ADDRESS 2" with the key "header.address.2".
            if (item.kind == Node::Kind::value) {
                out.push_back({p, k, item.text});
                continue;
            }
            // An entry that starts with its number is keyed by that number; the position set above
            // stays for entries without one.
            if (!item.items.empty() && item.items[0].id) k = join(key, item.items[0].text, ".");
            flatten_into(item, p, k, out);
            continue;
        }
        if (item.kind == Node::Kind::value) {
            flatten_into(item, join(path, item.label, " "), join(key, item.key, "."), out);
        } else if (item.key.empty()) {
            flatten_into(item, path, key, out);  // a heading names nothing
        } else if (item.kind == Node::Kind::list) {
            flatten_into(item, path, join(key, item.key, "."), out);  // its entries name themselves
        } else {
            flatten_into(item, join(path, item.label, " "), join(key, item.key, "."), out);
        }
    }
}

}  // namespace

Node describe_raw() {
    bool written[IMAGE_SIZE];
    // Marks the bytes that encoding writes. Those left unmarked are the ones this function has to
    // preserve in its text.
    bytes_encoded(written);
    Node raw = Node::section("raw", "RAW");
    for (int row = 0; row < IMAGE_SIZE; row += RAW_ROW) {
        std::string text;
        bool any = false;
        // The inner loop has no check of its own against IMAGE_SIZE, so the size has to be a
        // multiple of RAW_ROW.
        for (int a = row; a < row + RAW_ROW; ++a) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", radio_image[a]);
            if (a > row) text += ' ';
            text += written[a] ? RAW_SETTING_BYTE : hex;
            // One byte without a setting is enough to keep the row; its other bytes then appear as
            // RAW_SETTING_BYTE so that each position still stands for its address.
            any = any || !written[a];
        }
        char address[8];
        std::snprintf(address, sizeof address, "0x%03X", row);
        if (any) raw.add(Node::value(address, std::string("RAW ") + address, text));
    }
    return raw;
}

Node describe_channel_of(int g, int c) { return describe_channel(g, c); }
Node describe_menu_of(int m) { return describe_menu(m); }

// A TX value goes on unchanged, NO_FREQUENCY included; only RX gets the substitute from
// shown_rx().
std::string channel_frequency_text(uint32_t steps, bool tx) { return frequency_text(tx ? steps : shown_rx(steps)); }

Node describe_program() {
    Node root = Node::section("", "");
    root.add(Node::value("family", "MODEL", std::string(1, program_family().letter)));
    root.add(describe_header());
    Node& factory = root.add(Node::section("factory", "INITIAL PROGRAM"));
    add_scalars(factory, factory_sections()[0].scalars);
    Node& common = root.add(Node::section("common", "EDIT PROGRAM (1/4)"));
    add_sections(common, common_sections(), true);
    Node& dtmf = root.add(Node::section("dtmf", "EDIT PROGRAM (2/4)"));
    for (const Section& sec : dtmf_sections()) {
        // Family A's END OF TX TONE is one flag per group: a map of its own.
        const bool own_map = std::string(sec.key) == "end_of_tx_tone";
        // With an empty key the section is a heading and its values sit directly under "dtmf"; a
        // key gives them a level of their own, as in "dtmf.end_of_tx_tone".
        Node& n = dtmf.add(Node::section(own_map ? sec.key : "", sec.title));
        add_scalars(n, sec.scalars);
    }
    dtmf.add(describe_id_memories());  // as the tags, sent to a family D radio too
    root.add(describe_selcall());
    root.add(describe_groups());
    return root;
}

std::vector<FlatValue> flatten(const Node& root) {
    std::vector<FlatValue> out;
    // The page a value is on does not name it: "BUSY LED", "menu 1 TX ID NUMBER".
    for (const Node& item : root.items) {
        // A value at the top has no page around it, so it starts with its own label and key, as
        // "MODEL" and "family". A page passes on its key alone.
        if (item.kind == Node::Kind::value)
            flatten_into(item, item.label, item.key, out);
        else
            flatten_into(item, "", item.key, out);
    }
    return out;
}

}  // namespace tool
