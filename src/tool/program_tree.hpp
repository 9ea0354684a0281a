// The program in memory (ProgramHeader and working model) as a tree of named
// values: the one form that show, export, diff and the JSON output read.
#pragma once
#include <string>
#include <vector>

struct Tag;

namespace tool {

struct Node {
    enum class Kind { value, section, list };
    Kind kind = Kind::value;
    std::string key;    // YAML key; empty for a list entry
    std::string label;  // as show and diff name it: "BUSY LED", "group 2"
    std::string text;   // a value's text
    std::vector<Node> items;
    bool id = false;
    bool shown_only = false;  // repeated from elsewhere for show; not in YAML or diff  // the number of a list entry, named by the entry's label already

    static Node value(std::string key, std::string label, std::string text);
    // A section with an empty key is a heading: its values belong to the
    // section around it (one YAML map), show prints the heading.
    static Node section(std::string key, std::string label);
    static Node list(std::string key, std::string label);
    Node& add(Node n);
    // The item of that key, or null.
    const Node* find(const std::string& key) const;
};

// The whole program held in memory.
Node describe_program();
// Channel c of group g (0-based), as describe_program gives it.
Node describe_channel_of(int g, int c);
// Selcall menu m (0-based), as describe_program gives it.
Node describe_menu_of(int m);

// The bytes of the image that no setting covers (encoding leaves them as the
// radio or the file last had them), as export writes them and diff compares
// them: one value a row of 16 bytes, keyed by its address ("0x0A0"), each
// byte two hex digits or "--" where a setting gives it; rows without such a
// byte are left out.
Node describe_raw();
inline constexpr int RAW_ROW = 16;
inline constexpr const char* RAW_SETTING_BYTE = "--";

// A channel frequency as show and export give it: an RX frequency never set
// reads as the band's lower limit, as on the channel page.
std::string channel_frequency_text(uint32_t steps, bool tx);

// A status or call tag's key ("3", "07") and text (without trailing blanks).
std::string tag_number_text(const Tag& t);
std::string tag_text(const Tag& t);

// Every value with the labels of its path ("group 2 channel 5 RX FREQUENCY (MHz)"),
// in tree order.
struct FlatValue {
    std::string path;  // labels joined by blanks
    std::string key;   // YAML keys joined by dots, list entries by their number
    std::string text;
};
std::vector<FlatValue> flatten(const Node& root);

}  // namespace tool
