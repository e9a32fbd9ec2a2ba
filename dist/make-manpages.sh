#!/usr/bin/env bash
# Writes the manual pages shado.1 and shado-cli.1 into OUT_DIR from what the built programs say for
# --help and --version (help2man), every subcommand's --help included, so that a page cannot say
# anything else than the program. Usage: make-manpages.sh BIN_DIR OUT_DIR
set -euo pipefail
BIN=$(cd "$1" && pwd)
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$OUT"
export PATH="$BIN:$PATH" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Help text as literal roff lines: backslashes escaped, a leading dot or quote made harmless.
roff_literal() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

{
  echo "[SUBCOMMANDS]"
  echo "Each subcommand has options of its own; \\fBshado\\-cli\\fR \\fISUBCOMMAND\\fR \\fB\\-\\-help\\fR lists them:"
  for sub in $(shado-cli --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}'); do
    echo ".SS \"$sub\""
    echo ".nf"
    shado-cli "$sub" --help | roff_literal
    echo ".fi"
  done
  cat "$HERE/shado-cli.h2m"
} >"$WORK/shado-cli.h2m"

help2man --no-info --section=1 --manual="User Commands" \
  --name="shadow diagrams and sky factors for building drawings (DXF)" \
  --include="$WORK/shado-cli.h2m" --output="$OUT/shado-cli.1" shado-cli
help2man --no-info --section=1 --manual="User Commands" \
  --name="sun-shadow and sky-factor drawings for Japanese building regulations" \
  --include="$HERE/shado.h2m" --output="$OUT/shado.1" shado
