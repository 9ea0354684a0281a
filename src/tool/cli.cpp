#include "tool/cli.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace tool {

namespace {

constexpr const char* DESCRIPTION =
    "qd6tool: KL640 radio programs (.ROM) as readable text. Shows, exports to and imports from YAML, "
    "compares and checks programs and exchanges channel lists as CSV, with the programmers' own "
    "labels, value texts and rules; reads, programs, verifies and clones radios, several at once, "
    "with a backup of each before it is written. Exit status: 0 ok, 1 a difference or a problem found, 2 usage or "
    "unreadable input.";

void add_family(CLI::App& cmd, Options& o) {
    cmd.add_option("--family", o.family, "model family: a = KL640(A/B/C), d = KL640(D/E/F); default: from the file")
        ->check(CLI::IsMember({"a", "d", "A", "D"}))
        ->transform([](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        });
}

CLI::App* command(CLI::App& app, Options& o, const char* name, const char* help) {
    CLI::App* cmd = app.add_subcommand(name, help);
    cmd->callback([&o, name] { o.command = name; });
    add_family(*cmd, o);
    return cmd;
}

void add_ports(CLI::App& cmd, Options& o) {
    cmd.add_option("--port", o.ports,
                   "serial line of a radio: a device (/dev/ttyUSB0), tcp://HOST:PORT or rfc2217://HOST:PORT; "
                   "repeat for several radios at once")
        ->required()
        ->expected(1)
        ->take_all();
}

void add_program_choices(CLI::App& cmd, Options& o) {
    cmd.add_option("--mode", o.mode, "0 leaves the radio's factory data (default), 1 writes all of it")
        ->check(CLI::Range(0, 1));
    cmd.add_flag("--no-backup", o.no_backup, "do not read and keep each radio's program before writing it");
    cmd.add_flag("--json", o.json, "the summary as JSON");
}

void add_radio_commands(CLI::App& app, Options& o) {
    CLI::App* ports = command(app, o, "ports", "the serial devices of this machine and whether you may open them");
    ports->add_flag("--json", o.json, "as JSON");

    CLI::App* read = command(app, o, "read", "READ RADIO: a radio's program into a .ROM file");
    read->add_option("--port", o.ports, "serial line of the radio")->required()->expected(1);
    read->add_option("-o,--output", o.output, ".ROM file to write")->required();
    read->add_option("--name", o.name, "NAME line of the file");
    read->add_option("--address", o.address, "ADDRESS line of the file");
    read->add_option("--comment", o.comment, "COMMENT line of the file");
    read->add_flag("--force", o.force, "keep data a family D radio marks as the other family's (KL640(EA) DATA)");

    CLI::App* program = command(app, o, "program", "PROGRAM RADIO: a .ROM file into one radio or several at once");
    program->add_option("FILE", o.inputs, "program (.ROM)")->required()->expected(1);
    add_ports(*program, o);
    add_program_choices(*program, o);

    CLI::App* verify = command(app, o, "verify", "where each radio differs from a program; writes nothing");
    verify->add_option("FILE", o.inputs, "program (.ROM)")->required()->expected(1);
    add_ports(*verify, o);
    verify->add_flag("--json", o.json, "as JSON");

    CLI::App* clone = command(app, o, "clone", "one radio's program into others");
    clone->add_option("--from", o.from, "serial line of the radio to copy")->required();
    add_ports(*clone, o);
    add_program_choices(*clone, o);
}

}  // namespace

int parse_command_line(int argc, const char* const* argv, Options& o, std::ostream& out, std::ostream& err) {
    CLI::App app{DESCRIPTION, "qd6tool"};
    app.set_version_flag("--version", TOOL_VERSION);
    app.require_subcommand(1);
    // Options are --name and -n everywhere: a path such as /home/... (as Wine
    // passes one) is a path, not a Windows-style /option.
    app.allow_windows_style_options(false);
    add_family(app, o);  // before the command or after it

    CLI::App* show = command(app, o, "show", "every setting of a program, grouped as the edit pages group them");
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
    diff->add_option("A", o.inputs, "first program (.ROM or YAML)")->required()->expected(2);
    diff->add_flag("--json", o.json, "as JSON");

    CLI::App* check = command(app, o, "check", "what the screens would refuse or repair in a program");
    check->add_option("FILE", o.inputs, "program (.ROM or YAML)")->required()->expected(1);
    check->add_flag("--json", o.json, "as JSON");

    CLI::App* ecsv = command(app, o, "export-csv", "channels as a CSV channel list");
    ecsv->add_option("FILE", o.inputs, "program (.ROM or YAML)")->required()->expected(1);
    ecsv->add_option("--group", o.group, "group number (default: all groups)")->check(CLI::Range(1, 8));
    ecsv->add_option("-o,--output", o.output, "CSV file to write (default: standard output)");

    CLI::App* icsv = command(app, o, "import-csv", "a CSV channel list into a group of a program");
    icsv->add_option("FILE", o.inputs, "channel list (CSV)")->required()->expected(1);
    icsv->add_option("--group", o.group, "group number the channels go to")->required()->check(CLI::Range(1, 8));
    icsv->add_option("-o,--output", o.output, ".ROM file to write")->required();
    icsv->add_option("--base", o.base, ".ROM file whose group is replaced (default: a new program)");

    add_radio_commands(app, o);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
        return EXIT_OK;
    } catch (const CLI::CallForVersion&) {
        out << TOOL_VERSION << "\n";
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        err << "qd6tool: " << what << " (see qd6tool --help)\n";
        return EXIT_USAGE;
    }
    return -1;
}

}  // namespace tool
