#!/usr/bin/env bash
# Tab completion of tolvarin-cli, driven as bash drives it: COMP_WORDS/COMP_CWORD in, COMPREPLY
# out.   completion_test.sh COMPLETION_SCRIPT DIR_OF_TOLVARIN_CLI
set -u
script=$1
export PATH="$2:$PATH"
if [[ ! -r /usr/share/bash-completion/bash_completion ]]; then
  echo "bash-completion is not installed" >&2
  exit 1
fi
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch Flash512K.bin TCS.txt
mkdir backups

failures=0
# expect "WORDS ON THE LINE" "EXPECTED SORTED REPLY"; a line ending in a blank completes a new word.
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _tolvarin_cli tolvarin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [[ $got != "$want" ]]; then
    echo "'$line': got '$got', want '$want'" >&2
    failures=$((failures + 1))
  fi
}

commands=$(tolvarin-cli --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' |
  sort | paste -sd' ')
expect "tolvarin-cli " "$commands"
expect "tolvarin-cli --yes ex" "export-tcs export-tpt"
expect "tolvarin-cli receiver read back.bin --port CO" "COM1 COM2 COM3 COM4"
expect "tolvarin-cli --v" "--version"
expect "tolvarin-cli receiver eeprom-c" "eeprom-compare"
expect "tolvarin-cli receiver write --ch" "--changed-only"
expect "tolvarin-cli receiver read --speed " "115200 38400 9600"
expect "tolvarin-cli save-block --sc" "--scope"
expect "tolvarin-cli save-block Flash512K.bin " "0 1 2 3 4 5 6 7"
expect "tolvarin-cli save-block Flash512K.bin 3 --scope " "area block data"
expect "tolvarin-cli clear-block Flash512K.bin 3 --fill " "00 FF"
expect "tolvarin-cli export-tcs --from-image F" "Flash512K.bin"
expect "tolvarin-cli info " "Flash512K.bin TCS.txt backups"
expect "tolvarin-cli import-tcs --to-image Flash512K.bin T" "TCS.txt"
expect "tolvarin-cli receiver write --backup b" "backups"
expect "tolvarin-cli receiver eeprom-erase " ""
exit $((failures > 0))
