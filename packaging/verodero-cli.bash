# bash completion for verodero-cli
#
# The options, and which of them take a value, are read from the program's own --help each time, so an
# option added to the program completes without a change here. The words a value may be are listed
# below; an option this file does not know completes a file after FILE and a folder after DIR or FOLDER,
# as --help names its value.

# Prints "NAME METAVAR" for every option line of --help (METAVAR empty when the option takes no value,
# or takes one only optionally, shown in brackets). Option lines are indented a little; the lines that
# continue a description are indented far and may begin with an option's name too.
_verodero_cli_options() {
  local line spec word names metavar
  while IFS= read -r line; do
    [[ $line =~ ^\ {1,10}(-[^\ ].*)$ ]] || continue
    spec=${BASH_REMATCH[1]}
    spec=${spec%%  *}
    names=() metavar=
    for word in ${spec//,/ }; do
      if [[ $word == -* ]]; then
        names+=("$word")
      elif [[ -z $metavar && $word != \[* ]]; then
        metavar=$word
      fi
    done
    for word in "${names[@]}"; do printf '%s %s\n' "$word" "$metavar"; done
  done < <("$1" --help 2>/dev/null)
}

# Sets COMPREPLY to the files (-f) or folders (-d) that begin with $2, each after the caller's $prefix.
_verodero_cli_paths() {
  local path
  COMPREPLY=()
  while IFS= read -r path; do COMPREPLY+=("$prefix$path"); done < <(compgen "$1" -- "$2")
  compopt -o filenames 2>/dev/null
  return 0
}

_verodero_cli() {
  local program=${1/#\~/$HOME} cur=${COMP_WORDS[COMP_CWORD]} prev='' prefix=''
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --name=value: with "=" among COMP_WORDBREAKS (bash's default) it is three words, else one.
  if [[ $cur == = && $prev == --* ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    prev=${cur%%=*} prefix=$prev= cur=${cur#*=}
  elif [[ $cur == -* ]]; then
    prev=''
  fi
  COMPREPLY=()

  # After "--" every word is a keyword.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done

  local -A metavar=()
  local name value wanted=
  while read -r name value; do metavar[$name]=$value; done < <(_verodero_cli_options "$program")
  [[ -n $prev ]] && wanted=${metavar[$prev]-}

  local words=
  case $prev in
    -e | --engine) words='baidu 360 sogou google bing' ;;
    --format) words='template csv jsonl' ;;
    --encoding) words='gbk utf-8' ;;
    --print-profiles) words='classic current' ;;
    --profiles)
      _verodero_cli_paths -f "$cur"
      words='classic current'
      ;;
    --keywords | --settings | --cacert | -o | --journal | --resume | --proxies)
      _verodero_cli_paths -f "$cur"
      ;;
    -d | --dir | --keep-pages) _verodero_cli_paths -d "$cur" ;;
    *)
      case $wanted in
        '') ;;
        FILE) _verodero_cli_paths -f "$cur" ;;
        DIR | FOLDER) _verodero_cli_paths -d "$cur" ;;
        *) return 0 ;;  # a value only the user knows: a number, a template, an address
      esac
      ;;
  esac
  if [[ -n $words ]]; then
    local word
    for word in $(compgen -W "$words" -- "$cur"); do COMPREPLY+=("$prefix$word"); done
    return 0
  fi
  # A value was wanted and has been offered; anything else that is not an option is a keyword.
  [[ -n $wanted || ${#COMPREPLY[@]} -gt 0 || $cur != -* ]] && return 0
  mapfile -t COMPREPLY < <(compgen -W "${!metavar[*]}" -- "$cur")
}

complete -F _verodero_cli verodero-cli
