#!/usr/bin/env bash
# Runs the program named by VERODERO_MANUAL_PROGRAM with the arguments help2man gives and marks its
# --help text the way help2man reads it: "Usage:" for the synopsis, "Options:" before the first option
# line and a section of its own for the exit status paragraph. The words stay the program's own, so the
# manual page says what --help says, options added later included.
set -euo pipefail
"$VERODERO_MANUAL_PROGRAM" "$@" | awk -v help="$([ "${1:-}" = --help ] && echo 1)" '
  help && /^usage:/ { sub(/^usage:/, "Usage:") }
  help && !options && /^ +-/ { print "Options:"; options = 1 }
  help && /^Exit status: / { print "*Exit status*"; sub(/^Exit status: /, "") }
  { print }'
