#!/usr/bin/env bash
# Installs what building and running The Corvanta needs and is missing (no
# test tools), builds the two programs, and starts the window program.
#   scripts/run.sh [--dry-run] [FILE.zel]
# --dry-run: says which packages it would install and what it would build,
# and does neither. FILE.zel is opened after start-up, as File > Open does.
set -euo pipefail
case $0 in */*) self_dir=${0%/*} ;; *) self_dir=. ;; esac
here=$(cd "$self_dir/.." && pwd)
if [ "${1:-}" = --dry-run ]; then
  exec "$here/scripts/setup.sh" --run-only --dry-run RelWithDebInfo "$here/build"
fi
"$here/scripts/setup.sh" --run-only RelWithDebInfo "$here/build"
exec "$here/build/src/app/corvanta" "$@"
