# fish completion for qd6tool: its commands with their descriptions, then each
# command's options as `qd6tool COMMAND --help` lists them; files otherwise.
function __qd6tool_commands
    qd6tool --help 2>/dev/null | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { name = $1; $1 = ""; sub(/^ +/, ""); print name "\t" $0 } on && /^$/ { exit }'
end

function __qd6tool_options
    set -l words (commandline -opc)
    qd6tool $words[2] --help 2>/dev/null | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u
end

complete -c qd6tool -f -n __fish_use_subcommand -a '(__qd6tool_commands)'
complete -c qd6tool -f -n 'not __fish_use_subcommand; and string match -q -- "-*" (commandline -ct)' -a '(__qd6tool_options)'
