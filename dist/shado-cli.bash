# bash completion for shado-cli. The subcommands and options are read from the program's own --help
# (the subcommand's, once one is typed), so the completion knows what the installed program knows.

_shado_cli_words() {
  # $1: the help text; prints the subcommand names or the long and short options it lists.
  case $2 in
    subcommands) awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}' <<<"$1" ;;
    options) sed -nE 's/^ +(-[^ ]+).*/\1/p' <<<"$1" | tr ',' '\n' | sort -u ;;
  esac
}

_shado_cli() {
  local cur prev words cword
  _init_completion || return

  local prog=${words[0]} sub="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *) sub=${words[i]}; break ;;
    esac
  done

  if [[ -z $sub ]]; then
    local help
    help=$("$prog" --help 2>/dev/null) || return
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$(_shado_cli_words "$help" options)" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_shado_cli_words "$help" subcommands)" -- "$cur"))
    fi
    return
  fi

  case $prev in
    -o | --output | --settings | --png | --svg | --pdf)
      _filedir
      return ;;
    --animate-frames)
      _filedir -d
      return ;;
  esac
  if [[ $cur == -* ]]; then
    local help
    help=$("$prog" "$sub" --help 2>/dev/null) || return
    COMPREPLY=($(compgen -W "$(_shado_cli_words "$help" options)" -- "$cur"))
    return
  fi
  _filedir '@(dxf|DXF)'
}
complete -F _shado_cli shado-cli
