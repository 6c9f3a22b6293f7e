#!/usr/bin/env bash
# Installs what is missing, builds, and starts The Corvanta.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" RelWithDebInfo "$here/build"
exec "$here/build/src/app/corvanta" "$@"
