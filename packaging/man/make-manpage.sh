#!/usr/bin/env bash
# Writes the gzipped manual page of one of the programs from its own --help and --version, so
# the page always says what the installed program says.
#   make-manpage.sh PROGRAM "ONE-LINE DESCRIPTION" OUT.1.gz [INCLUDE.h2m]
# For tolvarin-cli the page also holds the --help of every command and receiver subcommand.
set -euo pipefail
program=$1 description=$2 out=$3 include=${4:-}
dir=$(cd "$(dirname "$program")" && pwd)
name=$(basename "$program")
# Run by name, so the usage lines show the name and not the build folder.
export PATH="$dir:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Help text as preformatted roff: backslashes and lines starting with "." or "'" escaped.
roff_block() {
  echo '.nf'
  sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/'
  echo '.fi'
}

# The first words of the lines in one section ("Commands:") of a help text.
section_words() {
  awk -v section="$1" '$0 == section { on = 1; next }
                       on && /^  [a-z]/ { print $1; next }
                       on && !/^ / { on = 0 }'
}

: >"$work/extra.h2m"
if [[ -n $include ]]; then cat "$include" >>"$work/extra.h2m"; fi
if [[ $name == tolvarin-cli ]]; then
  {
    echo '[COMMANDS]'
    for cmd in $("$name" --help | section_words Commands:); do
      echo ".SS $cmd"
      "$name" "$cmd" --help | roff_block
      if [[ $cmd == receiver ]]; then
        for sub in $("$name" receiver --help | section_words Subcommands:); do
          echo ".SS \"receiver $sub\""
          "$name" receiver "$sub" --help | roff_block
        done
      fi
    done
  } >>"$work/extra.h2m"
fi

# The page is named after the command, whatever name the program gives itself.
version=$("$name" --version | awk 'NR == 1 { print $NF }')
help2man --no-info --section=1 --name="$description" --include="$work/extra.h2m" \
  --version-string="$name $version" --output="$work/$name.1" "$name"
# help2man reports a failed --help only in the page; refuse such a page.
if grep -q 'help2man: can.t get' "$work/$name.1"; then
  echo "make-manpage.sh: $name --help or --version failed" >&2
  exit 1
fi
gzip -9n -c "$work/$name.1" >"$out.tmp"
mv "$out.tmp" "$out"
