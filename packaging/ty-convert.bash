# Bash completion of ty-convert: its options (as its own --help lists them), the values of the
# options that take one of a few words, TY.ini files after -s, palette files after --palette, texts
# after --render and after --verify's picture, and BMP and PNG pictures elsewhere.
# Installed as share/bash-completion/completions/ty-convert; `source` it to try it by hand.

# The options of the program last asked, from its --help: a line that starts with a few blanks and
# then "-x, --name" or "--name".
_ty_convert_options=()
_ty_convert_options_of=

_ty_convert_read_options() {
    local program=$1 line
    [[ $_ty_convert_options_of == "$program" && ${#_ty_convert_options[@]} -gt 0 ]] && return
    _ty_convert_options_of=$program
    _ty_convert_options=()
    local option_line='^ {2,6}(-[a-zA-Z], )?(--[a-z][a-z0-9-]*)'
    while IFS= read -r line; do
        [[ $line =~ $option_line ]] || continue
        [[ -n ${BASH_REMATCH[1]} ]] && _ty_convert_options+=("${BASH_REMATCH[1]%, }")
        _ty_convert_options+=("${BASH_REMATCH[2]}")
    done < <(LC_ALL=C "$program" --help 2>/dev/null)
}

# COMPREPLY: the words that start with $1 among the rest.
_ty_convert_words() {
    local cur=$1 word
    shift
    for word in "$@"; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
}

# COMPREPLY: the folders and the files whose names end in .EXT (any case) for one of the
# extensions after $1 (every file when none is given), that start with $1.
_ty_convert_files() {
    local cur=$1 path lower ext
    shift
    compopt -o filenames 2>/dev/null # folders get their "/", odd names their quoting
    local paths=()
    mapfile -t paths < <(compgen -f -- "$cur")
    for path in "${paths[@]}"; do
        if [[ -d $path || $# -eq 0 ]]; then
            COMPREPLY+=("$path")
            continue
        fi
        lower=${path,,}
        for ext in "$@"; do
            if [[ $lower == *."$ext" ]]; then
                COMPREPLY+=("$path")
                break
            fi
        done
    done
}

_ty_convert() {
    local program=${1:-${COMP_WORDS[0]}}
    local cur=${COMP_WORDS[COMP_CWORD]} prev= prefix=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # --name=value: bash splits it into "--name", "=" and the value where "=" breaks words (as it
    # does by default); elsewhere the value is the end of the word, and each reply is the whole word.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prefix=${cur%%=*}=
        prev=${cur%%=*}
        cur=${cur#*=}
    fi
    _ty_convert_complete
    [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
}

# COMPREPLY for $cur after $prev, in the words of the command line before it.
_ty_convert_complete() {
    local value=1
    case $prev in
        --encoding) _ty_convert_words "$cur" ansi utf-8 ;;
        --format) _ty_convert_words "$cur" text csv json ;;
        --match) _ty_convert_words "$cur" exact nearest ;;
        --metric) _ty_convert_words "$cur" oklab ciede2000 rgb ;;
        --export-palette) _ty_convert_words "$cur" gpl hex pal paintnet ;;
        -s | --settings) _ty_convert_files "$cur" ini ;;
        --palette) _ty_convert_files "$cur" gpl hex pal txt ;;
        --verify) _ty_convert_files "$cur" bmp png ;;
        -o | --output | --unmatched) _ty_convert_files "$cur" ;;
        # A value of the user's own: nothing to offer.
        -j | --jobs | --symbols | --merge | --max-colors | --max-distance | --cell | --fill) ;;
        *) value= ;;
    esac
    [[ -n $value ]] && return

    # Not an option's value: an option, or a picture (a text with --render and --verify).
    local i texts= options=1
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --render | --verify | --verify=*) texts=1 ;;
            --) options= ;;
        esac
    done
    if [[ -n $options && $cur == -* ]]; then
        _ty_convert_read_options "$program"
        _ty_convert_words "$cur" "${_ty_convert_options[@]}"
    elif [[ -n $texts ]]; then
        _ty_convert_files "$cur" txt
    else
        _ty_convert_files "$cur" bmp png
    fi
}

complete -F _ty_convert ty-convert
