# bash completion for qd6tool: its commands and each command's options, as
# `qd6tool --help` and `qd6tool COMMAND --help` list them; serial devices
# after --port and --from, files elsewhere.

# The commands, or with a command its options, from the tool's own help.
_qd6tool_words() {
    if [ -z "$2" ]; then
        "$1" --help 2>/dev/null | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }'
        echo "--help --version --family"
    else
        "$1" "$2" --help 2>/dev/null | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u
    fi
}

_qd6tool() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --family) ((i++)) ;;
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    COMPREPLY=()
    case $prev in
        --family) COMPREPLY=($(compgen -W "a d" -- "$cur")); return ;;
        --mode) COMPREPLY=($(compgen -W "0 1" -- "$cur")); return ;;
        --group) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")); return ;;
        --name|--address|--comment) return ;;
        --port|--from)
            local devices="" d
            for d in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/serial/by-id/*; do
                [ -e "$d" ] && devices="$devices $d"
            done
            COMPREPLY=($(compgen -W "$devices" -- "$cur"))
            return ;;
    esac
    if [ -z "$command" ] || [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_qd6tool_words "${COMP_WORDS[0]}" "$command")" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _qd6tool qd6tool
