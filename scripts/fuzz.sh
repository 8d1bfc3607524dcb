#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on a bounded number of inputs from its seed
# corpus. The run is reproducible: a fixed seed and a fixed number of inputs per
# target (FUZZ_SCALE multiplies them; FUZZ_SEED changes the seed for longer,
# exploratory runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scale="${FUZZ_SCALE:-1}"
seed="${FUZZ_SEED:-1}"
targets=(fuzz_lzma_block fuzz_fastlz fuzz_json fuzz_keyvalues fuzz_file_path fuzz_url_rules fuzz_console_line fuzz_legacy_item fuzz_server_data)
declare -A runs=([fuzz_lzma_block]=1500 [fuzz_fastlz]=60000 [fuzz_json]=60000 [fuzz_keyvalues]=60000 [fuzz_file_path]=200000 [fuzz_url_rules]=200000 [fuzz_console_line]=100000 [fuzz_legacy_item]=1500 [fuzz_server_data]=200000)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags+=" -fsanitize-ignorelist=$PWD/fuzz/sanitizer-ignore.txt"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DFOYER_FUZZ=ON -DFOYER_TESTS=OFF -DFOYER_BENCH=OFF >/dev/null
cmake --build build/fuzz --target "${targets[@]}"

status=0
for t in "${targets[@]}"; do
  work="build/fuzz/corpus/$t"
  mkdir -p "$work"
  log="build/fuzz/$t.log"
  if (cd build/fuzz && bin/"$t" -artifact_prefix="$t-" -seed="$seed" -runs=$(( ${runs[$t]} * scale )) -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=1 "corpus/$t" "../../fuzz/corpus/$t" >"$t.log" 2>&1); then
    echo "fuzz $t: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') runs, seed $seed)"
  else
    echo "fuzz $t: FAILED (see $log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
