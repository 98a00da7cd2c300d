#!/usr/bin/env bash
# Builds the libFuzzer targets of bench/fuzz with Debian's clang in their own build folder
# and runs each for a bounded time; not part of the normal test run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 60, or $FUZZ_SECONDS); $FUZZ_JOBS targets run at once
# (default 2). Corpora grow in <build>/fuzz-corpus, seeded from bench/fuzz/corpus; a crash
# leaves its input in <build>/fuzz-artifacts and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
dir=${REZADAZED_FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-2}
all=(fuzz_message_json fuzz_account_json fuzz_settings_json fuzz_stomp_decoder fuzz_jwt_claims fuzz_device_credentials fuzz_html_to_delta fuzz_vcard_decode fuzz_signature_parse fuzz_contact_rule_json fuzz_calendar_json fuzz_drive_json fuzz_apps_json fuzz_mail_import_report fuzz_trusted_sender_json fuzz_correspondent_parse)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update && apt-get install -y clang libclang-rt-14-dev
fi

# Clang 14 cannot emit the function sanitizer's checks in coroutines built for coverage.
sanitizers="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-gline-tables-only -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link $sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DRZ_BUILD_TESTS=OFF -DRZ_BUILD_BENCH=ON -DRZ_BUILD_FUZZ=ON -DRZ_SANITIZE=OFF >/dev/null
cmake --build "$dir" -j "${FUZZ_BUILD_JOBS:-$jobs}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$dir/fuzz-artifacts" "$dir/fuzz-logs"
run_one() {
  local t=$1
  mkdir -p "$dir/fuzz-corpus/$t"
  "$dir/bench/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 -timeout=10 \
    -artifact_prefix="$dir/fuzz-artifacts/$t-" "$dir/fuzz-corpus/$t" "bench/fuzz/corpus/$t" \
    >"$dir/fuzz-logs/$t.log" 2>&1
}
export -f run_one
export dir seconds
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1

for t in "${targets[@]}"; do
  log="$dir/fuzz-logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$dir/fuzz-corpus/$t" -type f | wc -l)
  crashes=$(find "$dir/fuzz-artifacts" -name "$t-*" -type f | wc -l)
  echo "$t: ${execs:-?} execs in ${seconds} s, corpus $corpus inputs, $crashes crash(es)"
  [ "$crashes" = 0 ] && grep -q '^stat::number_of_executed_units' "$log" || status=1
done
exit $status
