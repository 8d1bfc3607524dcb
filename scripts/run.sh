#!/usr/bin/env bash
# Builds the module and runs it in foyer-host on the sample content.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/bin/foyer-host --game content --frames "${FRAMES:-120}" "$@"
