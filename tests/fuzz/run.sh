#!/usr/bin/env bash
# Builds the libFuzzer targets into build/fuzz and runs each for the given number of seconds
# (default 30) on a copy of its seed corpus. Exits non-zero when any target finds a crash;
# the crashing input is kept under build/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-30}"
build="$PWD/build/fuzz"
targets=(proc_parse os_release profile_text flatten json_string json_number csv_field
  prometheus_answer gpu_text)

install_fuzz_toolchain() {
  local packages=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

install_fuzz_toolchain

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTELVIX_BUILD_FUZZ=ON -DTELVIX_BUILD_GUI=OFF -DTELVIX_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target telvix_fuzzers

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=0
for target in "${targets[@]}"; do
  work="$build/runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$build/crashes/$target"
  cp tests/fuzz/corpus/"$target"/* "$work/corpus/"
  # -jobs=1 runs the fuzzer in a child that writes its output to fuzz-0.log in its folder.
  if (cd "$work" && "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 \
        -timeout=25 -jobs=1 -workers=1 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target/" corpus >/dev/null 2>&1); then
    stats=$(grep -E '^#[0-9]+' "$work/fuzz-0.log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$work/fuzz-0.log" | grep -oE '[0-9]+$' || echo '?')
    echo "$target: ok, $runs runs in ${seconds}s, ${stats:-no coverage figures}"
  else
    failed=1
    crash=$(grep -oE 'Test unit written to .*' "$work/fuzz-0.log" | tail -n 1 | sed 's/Test unit written to //')
    echo "$target: FAILED, input ${crash:-not saved}; log $work/fuzz-0.log"
  fi
done
exit "$failed"
