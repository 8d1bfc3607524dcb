#!/usr/bin/env bash
# Builds and runs every test, in the normal and the sanitizer builds. The
# output ends with ctest's own summary line of each build, a failing build's
# last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
status=0
passed=()
failed=()
# The parsers of outside data get a short, bounded fuzzing run first.
echo "== fuzz"
fuzz_result="fuzz targets passed"
scripts/fuzz.sh || { status=1; fuzz_result="a fuzz target failed (its log is in build/fuzz)"; }
for preset in default asan tsan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  log="build/$preset/ctest.log"
  set +e
  ctest --preset "$preset" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  if [ "$rc" -ne 0 ] || [ -z "$summary" ]; then
    failed+=("$preset" "${summary:-ctest failed without a summary (status $rc)}")
    status=1
  else
    passed+=("$preset" "$summary")
  fi
done
# The fuzz outcome comes first, so the last line is always ctest's own.
results=("fuzz" "$fuzz_result" "${passed[@]}" "${failed[@]}")
for ((i = 0; i < ${#results[@]}; i += 2)); do
  echo "== ${results[i]}"
  echo "${results[i + 1]}"
done
exit $status
