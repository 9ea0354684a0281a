/*
 * Turns argv into one Options value and tells the caller whether to run a command or to exit with
 * a status. The CLI11 options are bound to fields of that Options, so parsing writes straight into
 * it, and a callback of the chosen command stores its name. Commands share fields such as inputs,
 * ports and output, whose meaning therefore depends on the command. The order of setup matters:
 * commands take over some settings of the app at the moment they are added, and the check for
 * unknown commands needs them all in place.
 */
#include "tool/cli.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <sstream>

#include "platform/version.hpp"

#include "platform/tls_settings.hpp"

namespace tool {

namespace {

constexpr const char* DESCRIPTION =
    "KL640 radio programs (.ROM) as readable text. Shows, exports to and imports from YAML, "
    "compares and checks programs and exchanges channel lists as CSV, with the programmers' own "
    "labels, value texts and rules; reads, programs, verifies and clones radios, several at once, "
    "with a backup of each before it is written.";
constexpr const char* FOOTER = "Exit status: 0 ok, 1 a difference or a problem found, 2 usage or unreadable input.\n"
                               "See qd6tool COMMAND --help and qd6tool(1).";

// Where a command takes its model family from when --family is not given.
constexpr const char* FROM_THE_FILE = "default: from the file";
constexpr const char* RADIO_FAMILY = "default: what the radio's data say";

constexpr size_t HELP_WIDTH = 79;

// Words of `text` into lines of at most `width` columns.
std::string wrapped(const std::string& text, size_t width) {
    // Fills lines greedily: at width 10, "one two three" breaks before "three", as 7 + 1 + 5 is
    // over 10. A word longer than the width stands whole on its own line, and the empty-line test
    // avoids a blank line before it. Line breaks in the text count as blanks, and the result has
    // no final newline.
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// Help as a shell user expects it: the usage line first, naming the program
// and the command, then the description wrapped to the terminal's width.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        // In this mode the command is a section within another command's help, so it keeps CLI11's
        // expanded form and gets no usage line of its own.
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::string out = make_usage(app, name) + "\n" + wrapped(app->get_description(), HELP_WIDTH) + "\n";
        out += make_positionals(app) + make_groups(app, mode) + make_subcommands(app, mode);
        return out + "\n" + make_footer(app);
    }
};

// Used for the app and for its commands, all writing the same o.family. default_text only
// completes the help text; with no --family the field stays empty, and finding the family is left
// to whoever runs the command.
void add_family(CLI::App& cmd, Options& o, const std::string& default_text) {
    cmd.add_option("--family", o.family, "model family: a = KL640(A/B/C), d = KL640(D/E/F); " + default_text)
        ->type_name("a|d")
        ->check(CLI::IsMember({"a", "d", "A", "D"}).description(""))
        ->transform([](std::string s) {
            // tolower is undefined for negative values, which a plain char can hold, hence the
            // cast.
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        });
}

// A command; `family_default` says where its family comes from without
// --family, nullptr for a command to which no family applies.
CLI::App* command(CLI::App& app, Options& o, const char* name, const char* help,
                  const char* family_default = FROM_THE_FILE) {
    CLI::App* cmd = app.add_subcommand(name, help);
    // The lambda keeps the pointer `name`, not a copy of the text, so it must outlive the parse;
    // string literals do. `o` is held by reference for the same span.
    cmd->callback([&o, name] { o.command = name; });
    if (family_default) add_family(*cmd, o, family_default);
    return cmd;
}

// The first word that is no option nor an option's value, when it names no
// command: CLI11 would only say that a command is required.
std::string unknown_command(const CLI::App& app, int argc, const char* const* argv) {
    // Stops at the first plain word, so the operands after a valid command are not looked at. For
    // "--family a frob" the value "a" is skipped and "frob" is returned.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // --family is the only option before the command that takes a separate value. Another such
        // option must be skipped here too, or its value would be taken for a command. "--family=a"
        // is one word and falls under the dash test below.
        if (word == "--family") {
            ++i;
            continue;
        }
        if (word.empty() || word[0] == '-') continue;
        // The empty filter asks for every command defined. The form without an argument would give
        // those already parsed, and at this point there are none.
        for (const CLI::App* cmd : app.get_subcommands({}))
            if (cmd->get_name() == word) return "";
        return word;
    }
    return "";
}

void add_ports(CLI::App& cmd, Options& o) {
    // expected(1) takes one value per --port, so a FILE written after it stays an operand instead
    // of being read as another port. take_all gathers the repeats in the order given; without it a
    // second --port would be an error.
    cmd.add_option("--port", o.ports,
                   "serial line of a radio: a device (/dev/ttyUSB0), tcp://HOST:PORT, rfc2217://HOST:PORT, "
                   "tls://HOST:PORT or rfc2217+tls://HOST:PORT; "
                   "repeat for several radios at once")
        ->required()
        ->expected(1)
        ->take_all();
}

void add_tls_files(CLI::App& cmd, Options& o) {
    cmd.add_option("--ca", o.ca, "TLS lines: the CA file the server's certificate must come from")
        ->check(CLI::ExistingFile);
    CLI::Option* cert = cmd.add_option("--cert", o.cert, "TLS lines: this workstation's certificate, shown to the server")
                            ->check(CLI::ExistingFile);
    CLI::Option* key = cmd.add_option("--key", o.key, "TLS lines: the key of --cert (readable by you alone)")
                           ->check(CLI::ExistingFile);
    // Tied both ways: either option without the other is a usage error. --ca may stand alone.
    cert->needs(key);
    key->needs(cert);
}

void add_program_choices(CLI::App& cmd, Options& o) {
    // Range includes both ends. Without the option the field keeps its initial 0, which leaves the
    // factory data alone.
    cmd.add_option("--mode", o.mode, "0 leaves the radio's factory data (default), 1 writes all of it")
        ->check(CLI::Range(0, 1));
    cmd.add_flag("--no-backup", o.no_backup, "do not read and keep each radio's program before writing it");
    cmd.add_flag("--all-blocks", o.all_blocks, "write every block, not only those the radio holds otherwise");
    cmd.add_flag("--json", o.json, "the summary as JSON");
}

void add_radio_commands(CLI::App& app, Options& o) {
    CLI::App* ports =
        command(app, o, "ports", "the serial devices of this machine and whether you may open them", nullptr);
    ports->add_flag("--json", o.json, "as JSON");

    CLI::App* read = command(app, o, "read", "READ RADIO: a radio's program into a .ROM file", RADIO_FAMILY);
    // The same vector as for several radios, but without take_all, so a second --port is refused.
    read->add_option("--port", o.ports, "serial line of the radio")->required()->expected(1);
    read->add_option("-o,--output", o.output, ".ROM file to write")->required();
    read->add_option("--name", o.name, "NAME line of the file");
    read->add_option("--address", o.address, "ADDRESS line of the file");
    read->add_option("--comment", o.comment, "COMMENT line of the file");
    read->add_flag("--force", o.force, "keep data a family D radio marks as the other family's (KL640(EA) DATA)");
    add_tls_files(*read, o);

    CLI::App* program = command(app, o, "program", "PROGRAM RADIO: a .ROM file into one radio or several at once");
    program->add_option("FILE", o.inputs, "program (.ROM)")->required()->expected(1);
    add_ports(*program, o);
    add_program_choices(*program, o);
    add_tls_files(*program, o);

    program->add_option("--roster", o.roster, "CSV or YAML file: a row per radio (serial_number, then export's keys)");
    program->add_flag("--roster-default", o.roster_default, "radios not in the roster get the program as it is");
    program->add_flag("--watch", o.watch, "program each radio plugged into a port, one after another, until Ctrl-C");
    program->add_flag("--again", o.again, "--watch: write a radio seen before in this run again");

    CLI::App* verify = command(app, o, "verify", "where each radio differs from a program; writes nothing");
    verify->add_option("FILE", o.inputs, "program (.ROM)")->required()->expected(1);
    add_ports(*verify, o);
    verify->add_option("--mode", o.mode, "compare what PROGRAM RADIO writes in this mode (0 default, 1 all of it)")
        ->check(CLI::Range(0, 1));
    verify->add_option("--roster", o.roster, "compare each radio with its roster row");
    verify->add_flag("--json", o.json, "as JSON");
    add_tls_files(*verify, o);

    CLI::App* restore = command(app, o, "restore", "a backup back into its radio, every byte of it");
    // Not required, so inputs may come back empty; --serial is then what points to the backup.
    restore->add_option("FILE", o.inputs, "the backup (.ROM); default: from the history, by --serial")->expected(1);
    restore->add_option("--port", o.ports, "serial line of the radio")->required()->expected(1);
    restore->add_option("--serial", o.serial, "the radio's serial number: its backup from the history");
    restore->add_option("--at", o.at, "the backup taken before the program of this time (default: the last)");
    restore->add_flag("--force", o.force, "also into a radio that answers with another serial number");
    restore->add_flag("--json", o.json, "the summary as JSON");

    CLI::App* history = command(app, o, "history", "what was done to each radio, newest first", nullptr);
    history->add_option("--serial", o.serial, "only this radio");
    // Kept apart from o.ports because it selects entries of the history and does not name a line
    // to open.
    history->add_option("--port", o.port_filter, "only this port")->expected(1);
    history->add_option("--since", o.since, "only from this date (YYYY-MM-DD) or time on");
    history->add_flag("--json", o.json, "as JSON");

    // Added without command(), so "roster" has no callback of its own and only its subcommand sets
    // o.command.
    CLI::App* roster = app.add_subcommand("roster", "rosters: one program for a fleet, each radio its own values");
    CLI::App* roster_check = roster->add_subcommand("check", "check a roster against its template; no radio");
    add_family(*roster_check, o, FROM_THE_FILE);
    roster_check->callback([&o] {
        // Runs once the operands are stored and their number checked, so inputs holds exactly two.
        // From {"t.ROM", "r.csv"} the last goes to o.roster, where --roster puts it for the other
        // commands, and inputs keeps the template alone.
        o.command = "roster check";
        o.roster = o.inputs.back();
        o.inputs.pop_back();
    });
    roster_check->add_option("TEMPLATE", o.inputs, "the template (.ROM), then the roster (CSV or YAML)")
        ->required()
        ->expected(2);
    roster_check->add_option("--mode", o.mode, "as program --mode: 1 lets rows set factory data")->check(CLI::Range(0, 1));
    // "roster" alone is a usage error. A wrong word after it is reported by CLI11, as
    // unknown_command looks no further than "roster".
    roster->require_subcommand(1);

    CLI::App* clone = command(app, o, "clone", "one radio's program into others", RADIO_FAMILY);
    // The source has its own field, so o.ports holds just the radios to be written.
    clone->add_option("--from", o.from, "serial line of the radio to copy")->required();
    add_ports(*clone, o);
    add_program_choices(*clone, o);
    add_tls_files(*clone, o);
}

}  // namespace

// Only a return of -1 promises a complete Options; after a usage error some fields may already be
// set.
int parse_command_line(int argc, const char* const* argv, Options& o, std::ostream& out, std::ostream& err) {
    CLI::App app{DESCRIPTION, "qd6tool"};
    // Set before any command is added, because a subcommand copies its parent's formatter when it
    // is created. Added later, the commands would keep CLI11's own help layout.
    app.formatter(std::make_shared<HelpFormatter>());
    const std::string version = std::string("qd6tool ") + platform::QD6_VERSION;
    app.set_version_flag("--version", version);
    app.require_subcommand(1);
    // Options are --name and -n everywhere: a path such as /home/... (as Wine
    // passes one) is a path, not a Windows-style /option.
    app.allow_windows_style_options(false);
    // This lets --family stand before the command name as well as after it.
    add_family(app, o, "as the command's own --family");

    CLI::App* show = command(app, o, "show", "every setting of a program, grouped as the edit pages group them");
    // o.inputs is a vector and would take any number of words; expected(1) makes a second FILE an
    // error.
    show->add_option("FILE", o.inputs, "program (.ROM or YAML)")->required()->expected(1);
    show->add_flag("--json", o.json, "as JSON");

    CLI::App* exp = command(app, o, "export", "the whole program as YAML");
    exp->add_option("FILE", o.inputs, "program (.ROM)")->required()->expected(1);
    exp->add_option("-o,--output", o.output, "YAML file to write (default: standard output)");

    CLI::App* imp = command(app, o, "import", "a program from YAML into a .ROM file");
    imp->add_option("FILE", o.inputs, "program in YAML")->required()->expected(1);
    imp->add_option("-o,--output", o.output, ".ROM file to write")->required();
    imp->add_option("--base", o.base, ".ROM file the YAML edits (default: a new program)");

    CLI::App* diff = command(app, o, "diff", "the settings in which two programs differ");
    diff->add_option("FILES", o.inputs, "the two programs (.ROM or YAML)")->required()->expected(2);
    diff->add_flag("--json", o.json, "as JSON");

    CLI::App* check = command(app, o, "check", "what the screens would refuse or repair in a program");
    check->add_option("FILE", o.inputs, "program (.ROM or YAML)")->required()->expected(1);
    check->add_flag("--json", o.json, "as JSON");

    CLI::App* ecsv = command(app, o, "export-csv", "channels as a CSV channel list");
    ecsv->add_option("FILE", o.inputs, "program (.ROM or YAML)")->required()->expected(1);
    // The range starts at 1, so a 0 in o.group can only mean that no group was given.
    ecsv->add_option("--group", o.group, "group number (default: all groups)")->check(CLI::Range(1, 8));
    ecsv->add_option("-o,--output", o.output, "CSV file to write (default: standard output)");

    // Here FILE is a channel list, not a program, so the usual default text about the file would
    // be wrong.
    CLI::App* icsv = command(app, o, "import-csv", "a CSV channel list into a group of a program",
                             "default: from --base (one of them is needed)");
    icsv->add_option("FILE", o.inputs, "channel list (CSV)")->required()->expected(1);
    icsv->add_option("--group", o.group, "group number the channels go to")->required()->check(CLI::Range(1, 8));
    icsv->add_option("-o,--output", o.output, ".ROM file to write")->required();
    icsv->add_option("--base", o.base, ".ROM file whose group is replaced (default: a new program)");

    add_radio_commands(app, o);
    // Set after the commands exist, because each would otherwise copy it when created and print it
    // in its own help.
    app.footer(FOOTER);  // the tool's, not its commands'

    // Needs the commands added above, and comes before the parse so that this message wins over
    // CLI11's.
    if (const std::string word = unknown_command(app, argc, argv); !word.empty()) {
        err << "qd6tool: unknown subcommand '" << word << "' (see qd6tool --help)\n";
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
        // --key needs no test of its own, since the parse has already refused it without --cert.
        // With none of these options given, no call is made.
        if (!o.ca.empty() || !o.cert.empty()) platform::set_tls_files_given({o.ca, "", o.cert, o.key, ""});
    } catch (const CLI::CallForHelp&) {
        // Help and version requests are exceptions derived from ParseError, so their handlers must
        // stand before the general one, or --help would end as a usage error.
        out << app.help();  // the command's, when one was given
        return EXIT_OK;
    } catch (const CLI::CallForVersion&) {
        out << version << "\n";
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        // CLI11 messages can span several lines; turning the breaks into blanks keeps the error to
        // one.
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        err << "qd6tool: " << what << " (see qd6tool --help)\n";
        return EXIT_USAGE;
    }
    // Lies outside the exit statuses 0 to 2, so the caller can tell "go on" from "stop here".
    return -1;
}

}  // namespace tool
