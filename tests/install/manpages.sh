#!/usr/bin/env bash
# The manual pages, --help and the README say the same: every command that `drelvo-cli --help`
# lists has its entry in drelvo-cli.1 and is named in the README; every option of its --help
# and of each command's --help is in the page, a command's own options in that command's entry;
# every option of `drelvo-config --help` and `drelvo-demo --help` is in their pages. The lists
# come from the programs' help, so a command or option added later is held to the same.
# The windowed programs are asked with no display at all: their help needs none.
#   manpages.sh SOURCE_DIR DRELVO_CONFIG DRELVO_DEMO [DRELVO_CLI]
set -euo pipefail
source=$1 config=$2 demo=$3 cli=${4:-}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A manual page as plain lines: groff's escapes for '-' and the font changes taken out.
plain() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/--/g' "$1"; }

# The options in the Options: section of a Qt help text on standard input, one a line:
# "-h", "--help", "--port", ... (the option column only: an option starts its line two spaces in,
# a description's continuation further in).
options_of() {
  awk '/^Options:/ { on = 1; next } /^[A-Z][a-z]*:/ { on = 0 } on' |
    grep -E '^  -' | sed -E 's/^ +//; s/  .*//; s/ <[^>]*>//g' | tr ',' '\n' | sed -E 's/^ +//' | grep -E '^-' || true
}

# Whether the text on standard input holds OPTION as a whole word.
has_option() { grep -qE -- "(^|[^a-zA-Z0-9-])$1([^a-zA-Z0-9-]|\$)"; }

# The help of a windowed program with no display, or a failure.
help_of() {
  local out
  if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$1" --help 2>&1); then
    fail "$1 --help without a display failed: $out"
    return 0
  fi
  printf '%s\n' "$out"
}

check_windowed() { # PROGRAM PAGE
  local page options option
  page=$(plain "$source/packaging/man/$2")
  options=$(help_of "$1" | options_of)
  [ -n "$options" ] || fail "no options read from $1 --help"
  for option in $options; do
    has_option "$option" <<<"$page" || fail "$2 lacks $option (from $(basename "$1") --help)"
  done
}
check_windowed "$config" drelvo-config.1
check_windowed "$demo" drelvo-demo.1

if [ -n "$cli" ]; then
  page=$(plain "$source/packaging/man/drelvo-cli.1")
  readme=$(cat "$source/README.md")
  main_help=$(timeout 20 "$cli" --help)
  commands=$(awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }' <<<"$main_help")
  [ -n "$commands" ] || fail "no commands read from drelvo-cli --help"
  global_options=$(options_of <<<"$main_help")
  for option in $global_options; do
    has_option "$option" <<<"$page" || fail "drelvo-cli.1 lacks $option (from drelvo-cli --help)"
  done
  for command in $commands; do
    # The command's entry: from its heading (the line after .TP) to the next heading or section.
    entry=$(awk -v c="$command" '
      prev == ".TP" && $0 ~ /^\.[BIR]+ / { heading = $2; gsub(/"/, "", heading); inside = (heading == c) }
      /^\.SH/ { inside = 0 }
      inside { print }
      { prev = $0 }' <<<"$page")
    if [ -z "$entry" ]; then
      fail "drelvo-cli.1 has no entry for the command $command"
      continue
    fi
    grep -qF "\`$command\`" <<<"$readme" || fail "README.md does not name the command $command"
    help=$(timeout 20 "$cli" "$command" --help) || { fail "drelvo-cli $command --help failed"; continue; }
    for option in $(options_of <<<"$help"); do
      if has_option "$option" <<<"$global_options"; then
        has_option "$option" <<<"$page" || fail "drelvo-cli.1 lacks $option (from drelvo-cli $command --help)"
      else
        has_option "$option" <<<"$entry" || fail "drelvo-cli.1's entry for $command lacks $option"
      fi
    done
  done
fi

[ "$failures" -eq 0 ] || exit 1
echo "manual pages agree with --help"
