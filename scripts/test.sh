#!/usr/bin/env bash
# Builds and runs every test, in the normal and the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
status=0
# The parsers of outside data get a short, bounded fuzzing run first.
echo "== fuzz"
scripts/fuzz.sh || status=1
for preset in default asan tsan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset" || status=1
done
exit $status
