#!/usr/bin/env bash
# One entry point for building, testing and running the project on Debian 12.
#   ./dev.sh demo [direct] [soft] [vp8]  install what is missing, build Release, run the demo (the
#                                 call through the demo's coturn, or direct; with telvo_soft;
#                                 with VP8 video); exits 1 when a check of its summary fails
#   ./dev.sh test [stage...]      install, build and run every test; stages: asan tsan fuzz node
#                                 release
#   ./dev.sh bench                build Release and run the benchmarks
#   ./dev.sh tsan                 the ThreadSanitizer stage alone (same as: test tsan)
# Settings (environment variables):
#   JOBS=N             parallel compile and test jobs (default: the number of processors)
#   BUILD_DIR=DIR      where the build trees and the demo's results go (default: ./build)
#   CALL_SECONDS=N     how long the demo's call talks (default: 20)
#   FUZZ_SECONDS=N     how long each fuzz target runs in "test fuzz" (default: 30)
#   REALTIME_JOBS=N    tests that keep time with the wall clock run after the rest, N at a time
#                      (default: 3)
#   CI=true            a warning fails the build (the CI job sets it)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
# Tests that keep time with the wall clock run after the rest, a few at a time.
REALTIME_JOBS=${REALTIME_JOBS:-3}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
BUILD=${BUILD_DIR:-$ROOT/build}

export CCACHE_BASEDIR=$ROOT
export CCACHE_NOHASHDIR=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

stage_start=0
stage() {
  echo
  echo "=== $* ($(date +%H:%M:%S))"
  stage_start=$(date +%s)
}
stage_done() {
  echo "=== done in $(($(date +%s) - stage_start)) s: $*"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  stage "install packages"
  local missing=() pkg
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' packages.txt)
  command -v node >/dev/null || missing+=(nodejs)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  stage_done "install packages"
}

launcher_args() {
  if command -v ccache >/dev/null; then
    echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}

# configure <dir> <cmake args...>
configure() {
  local dir=$1
  shift
  local werror=OFF
  [ "${CI:-}" != true ] || werror=ON
  # shellcheck disable=SC2046
  cmake -S "$ROOT" -B "$dir" -G Ninja $(launcher_args) -DTELVO_WERROR=$werror "$@" >/dev/null
}

# build_release [target...]: the whole tree, or only the targets named.
build_release() {
  stage "build release"
  configure "$BUILD/release" -DCMAKE_BUILD_TYPE=Release
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$BUILD/release" -j "$JOBS" "${targets[@]}"
  stage_done "build release"
}

# Every include points down the layers of cmake/layers.txt; seconds, so it runs before the builds.
check_layers() {
  stage "check layers"
  python3 "$ROOT/tools/check_layers.py"
  stage_done "check layers"
}

run_asan() {
  stage "build asan+ubsan"
  configure "$BUILD/asan" -DCMAKE_BUILD_TYPE=Debug -DTELVO_SANITIZE=address
  cmake --build "$BUILD/asan" -j "$JOBS"
  stage_done "build asan+ubsan"
  stage "test asan+ubsan"
  ctest --test-dir "$BUILD/asan" -j "$JOBS" -LE realtime --output-on-failure --timeout 900
  ctest --test-dir "$BUILD/asan" -j "$REALTIME_JOBS" -L realtime --output-on-failure --timeout 900
  stage_done "test asan+ubsan"
}

run_tsan() {
  stage "build tsan (threading tests)"
  configure "$BUILD/tsan" -DCMAKE_BUILD_TYPE=Debug -DTELVO_SANITIZE=thread
  cmake --build "$BUILD/tsan" -j "$JOBS" --target threading_tests
  stage_done "build tsan"
  stage "test tsan"
  ctest --test-dir "$BUILD/tsan" -j "$JOBS" -L threading -LE realtime --output-on-failure \
    --timeout 900
  ctest --test-dir "$BUILD/tsan" -j "$REALTIME_JOBS" -L threading -L realtime --output-on-failure \
    --timeout 900
  stage_done "test tsan"
}

run_fuzz() {
  stage "build fuzzers (clang-14)"
  configure "$BUILD/fuzz" -DCMAKE_BUILD_TYPE=Debug -DTELVO_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$BUILD/fuzz" -j "$JOBS" --target fuzzers
  stage_done "build fuzzers"
  stage "run fuzzers (${FUZZ_SECONDS} s each)"
  local targets
  targets=$(cat "$BUILD/fuzz/fuzz_targets.txt" 2>/dev/null || true)
  if [ -z "$targets" ]; then
    echo "no fuzz targets"
  else
    FUZZ_SECONDS=$FUZZ_SECONDS BUILD=$BUILD ROOT=$ROOT \
      xargs -n1 -P "$JOBS" "$ROOT/tools/run_fuzzer.sh" <<<"$targets"
  fi
  stage_done "run fuzzers"
}

run_node() {
  stage "build the addon (asan+ubsan)"
  configure "$BUILD/asan" -DCMAKE_BUILD_TYPE=Debug -DTELVO_SANITIZE=address
  cmake --build "$BUILD/asan" -j "$JOBS" --target namecase_addon
  stage_done "build the addon"
  stage "node tests"
  # node itself is not instrumented: the sanitizer runtimes the addon links must come first.
  local addon=$BUILD/asan/namecase/namecase.node preload
  preload=$(ldd "$addon" | awk '/lib(asan|ubsan)\.so/ {print $3}' | tr '\n' ' ')
  LD_PRELOAD="$preload" TELVO_BUILD_DIR=$BUILD/asan node --test "$ROOT"/namecase/test/*.test.js
  stage_done "node tests"
}

# The end-to-end calls at full length and size, which the sanitizer stages run short and small:
# the direct call for 20 s and the lossy relayed ones for 30 s, cameras at 640x480 and 30 fps; and
# the soak of short calls, which only this stage builds.
run_release_e2e() {
  build_release telvo_gl pepper_host call_driver call_driver_call_e2e_test call_driver_soak_e2e_test
  stage "release end-to-end calls"
  local test=$BUILD/release/tools/call_driver/call_driver_call_e2e_test
  local filter=--gtest_filter=CallEndToEndTest.TwoHostsTalkSecuredWithAudioAndVideo
  TELVO_CALL_SECONDS=20 TELVO_CALL_VIDEO=640x480@30 TELVO_CALL_CASE=direct "$test" "$filter"
  TELVO_CALL_SECONDS=30 TELVO_CALL_VIDEO=640x480@30 \
    TELVO_CALL_CASE="through coturn over a lossy path" "$test" "$filter"
  TELVO_CALL_SECONDS=30 TELVO_CALL_VIDEO=640x480@30 \
    "$test" --gtest_filter=CallEndToEndTest.LostVideoPacketsAreResentInTime
  # Thirty short calls in a row, each hung up by the other side than the one before.
  ctest --test-dir "$BUILD/release" -R '^CallSoakTest\.' --output-on-failure --timeout 600
  stage_done "release end-to-end calls"
  run_long_calls "$test"
}

# The long calls that hold the mouth-to-ear delay steady (also under jitter, and after a burst
# or an outage) and conceal heavy loss, two at a time; each call's output is printed whole once it
# ends.
run_long_calls() {
  local test=$1 logs=$BUILD/release/long_calls
  stage "release long calls"
  rm -rf "$logs"
  mkdir -p "$logs"
  local cases=("clean direct call of 3 minutes" "clean relayed call of 3 minutes"
    "clean audio-only call of 3 minutes" "5% loss and 0-100 ms jitter for 2 minutes"
    "a 500 ms burst" "a 2 s outage" "20% loss")
  printf '%s\0' "${cases[@]}" | LOGS=$logs TEST=$test xargs -0 -n1 -P 2 bash -c '
    log=$LOGS/$(printf %s "$1" | tr -c "a-z0-9" _).log
    status=0
    TELVO_CALL_VIDEO=640x480@30 TELVO_CALL_CASE=$1 "$TEST" \
      --gtest_filter=CallEndToEndTest.DelayHoldsSteadyThroughTheCall >"$log" 2>&1 || status=$?
    echo "--- $1"
    cat "$log"
    exit $status' long_call
  stage_done "release long calls"
}

# Each benchmark's ratios are said in words as it ends (its raw output also stays in
# $BUILD/bench/NAME.json), and a table of them all against their targets ends the run.
run_bench() {
  build_release
  stage "benchmarks"
  local bench name results=$BUILD/bench
  rm -rf "$results"
  mkdir -p "$results"
  for bench in "$BUILD"/release/bench/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    echo "--- $name"
    "$bench" --benchmark_out="$results/$name.json" --benchmark_out_format=json ||
      echo "$name ended with status $?"
    if [ -s "$results/$name.json" ]; then
      python3 "$ROOT/bench/summarize_bench.py" "$results/$name.json"
    fi
  done
  echo "--- namecase flex"
  TELVO_BUILD_DIR=$BUILD/release node "$ROOT/bench/namecase_flex_bench.js"
  echo
  echo "--- every ratio against its target"
  python3 "$ROOT/bench/summarize_bench.py" "$results"/*.json
  stage_done "benchmarks"
}

# A free TCP and UDP port on 127.0.0.1.
free_port() {
  python3 -c 'import socket
while True:
    t = socket.socket(); t.bind(("127.0.0.1", 0)); port = t.getsockname()[1]
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        u.bind(("127.0.0.1", port)); break
    except OSError:
        t.close()
print(port)'
}

# coturn on a free loopback port with a user of the demo's own (a fresh password each run, kept
# in files only the caller can read); writes the driver's "ice_servers" list to $1/ice_servers.json.
start_turn() {
  local dir=$1 port password
  port=$(free_port)
  password=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (
    umask 077
    # simple-log: the log keeps the name given (coturn adds the date to it otherwise).
    cat >"$dir/turnserver.conf" <<EOF_CONF
listening-ip=127.0.0.1
listening-port=$port
relay-ip=127.0.0.1
allow-loopback-peers
lt-cred-mech
user=demo:$password
realm=telvo.demo
no-tls
no-dtls
no-cli
no-stdout-log
simple-log
log-file=$dir/turn.log
pidfile=$dir/turn.pid
userdb=$dir/turndb
EOF_CONF
    cat >"$dir/ice_servers.json" <<EOF_JSON
[{"urls": ["stun:127.0.0.1:$port", "turn:127.0.0.1:$port?transport=udp",
           "turn:127.0.0.1:$port?transport=tcp"],
  "username": "demo", "credentialType": "password", "credential": "$password"}]
EOF_JSON
  )
  turnserver -c "$dir/turnserver.conf" >/dev/null 2>&1 &
  TURN_PID=$!
  local tries=0
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ] || ! kill -0 "$TURN_PID" 2>/dev/null; then
      echo "coturn did not start (log: $dir/turn.log)" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "coturn on 127.0.0.1:$port, user demo (log: $dir/turn.log)"
}

stop_turn() {
  if [ -n "${TURN_PID:-}" ]; then
    kill "$TURN_PID" 2>/dev/null || true
    wait "$TURN_PID" 2>/dev/null || true
    TURN_PID=
  fi
}

# The demo's driver runs in the background so that an interrupt reaches the script at once: the
# driver ends its hosts on SIGTERM, and coturn is stopped.
DRIVER_PID=
stop_demo() {
  trap - INT TERM
  if [ -n "$DRIVER_PID" ]; then
    kill -TERM "$DRIVER_PID" 2>/dev/null || true
    wait "$DRIVER_PID" 2>/dev/null || true
  fi
  stop_turn
  echo
  echo "demo interrupted: the hosts, coturn and the call driver are stopped" >&2
  exit 130
}

# run_driver ARGS...: the call driver with ARGS, its output on standard output; its status. Not
# in a subshell of its own, so that stop_demo knows the driver.
run_driver() {
  "$BUILD/release/tools/call_driver/call_driver" "$@" &
  DRIVER_PID=$!
  local status=0
  wait "$DRIVER_PID" || status=$?
  DRIVER_PID=
  return "$status"
}

# Alice's page takes a 5-second snap of her camera and microphone in the masks session before the
# call; the pieces it gets are kept in $1/snap/pages.jsonl (summarize_snap.py makes $1/snap.mp4).
take_demo_snap() {
  local dir=$1 plugin=$2
  mkdir -p "$dir/snap"
  echo "--- Alice's 5-second masks snap with $(basename "$plugin")"
  run_driver --no-frames "$BUILD/release/tools/pepper_host/pepper_host" "$BUILD/release/$plugin" \
    "$dir/snap" "$ROOT/tools/call_driver/snap.script" >"$dir/snap/pages.jsonl" ||
    echo "the snap's driver ended with status $?"
}

# A call between two pages: one Pepper host with the plugin per side, driven by their scripts,
# with the signalling carried between them; the call is given the demo's own coturn and only its
# relayed candidates, so that the media runs through it (mode "direct": no relay); prints what
# each page received and a summary (with the statistics each side published to the driver's
# local service), also written to build/demo/summary.json. Exits 1 when the driver failed or a
# check of the summary does not hold.
run_plugin_demo() {
  local dir=$BUILD/demo status=0 direct=$1 plugin=$2
  # The hosts publish their call statistics to the driver's local service.
  local driver_args=(--stat-service "$ROOT")
  rm -rf "$dir"
  mkdir -p "$dir"
  echo
  take_demo_snap "$dir" "$plugin"
  if $direct; then
    echo "--- a direct call between two Pepper hosts with $(basename "$plugin")"
  else
    # This function runs in a condition, where set -e does not act.
    start_turn "$dir" || return 1
    trap stop_turn EXIT
    driver_args+=(--ice-servers "$dir/ice_servers.json" --relay-only)
    echo "--- a call between two Pepper hosts with $(basename "$plugin"), relayed through coturn"
  fi
  # The scripts talk for four seconds; the demo's call talks for CALL_SECONDS. The scripts'
  # microphones make a steady tone; the demo's play a speech-like WAV of that tone instead (their
  # click train stays theirs).
  local seconds=${CALL_SECONDS:-20}
  python3 "$ROOT/tools/call_driver/make_mic_wav.py" "$dir/alice_mic.wav" 440
  python3 "$ROOT/tools/call_driver/make_mic_wav.py" "$dir/bob_mic.wav" 660
  sed -e "s/^!pause 4000\$/!pause $((seconds * 1000))/" \
    -e "s|,tone=440,|,file=$dir/alice_mic.wav,|" "$ROOT/tools/call_driver/alice.script" \
    >"$dir/alice.script"
  sed -e "s/^!wait \"session_event\":1 20000\$/!wait \"session_event\":1 $(((seconds + 20) * 1000))/" \
    -e "s|,tone=660,|,file=$dir/bob_mic.wav,|" "$ROOT/tools/call_driver/bob.script" >"$dir/bob.script"
  # What each page received, shown as it comes.
  "$BUILD/release/tools/call_driver/call_driver" "${driver_args[@]}" \
    "$BUILD/release/tools/pepper_host/pepper_host" "$BUILD/release/$plugin" "$dir" \
    "$dir/alice.script" "$dir/bob.script" >"$dir/pages.jsonl" &
  DRIVER_PID=$!
  tail -n +1 -f --pid="$DRIVER_PID" "$dir/pages.jsonl" &
  local tail_pid=$!
  wait "$DRIVER_PID" || status=$?
  DRIVER_PID=
  wait "$tail_pid" || true
  stop_turn
  echo "(each host's log, data folder and frames: $dir/host1/, $dir/host2/)"
  python3 "$ROOT/tools/call_driver/summarize_call.py" "$dir" "$dir/pages.jsonl" "$dir/summary.json" \
    "$BUILD/release/tools/call_driver/call_view_check"
  python3 "$ROOT/tools/call_driver/summarize_snap.py" "$dir/snap/pages.jsonl" "$dir/snap.mp4" \
    "$dir/summary.json" 5
  local verdict=0
  python3 "$ROOT/tools/call_driver/demo_verdict.py" "$dir/summary.json" || verdict=1
  if [ "$status" -ne 0 ]; then
    echo "the call driver ended with status $status"
    verdict=1
  fi
  return "$verdict"
}

# The words ./dev.sh demo takes, exactly as written.
demo_usage() {
  echo "usage: ./dev.sh demo [direct] [soft] [vp8]" >&2
}

run_demo() {
  local direct=false plugin=telvo/telvo_gl.so arg
  for arg in "$@"; do
    case "$arg" in
    direct) direct=true ;;
    soft) plugin=telvo/soft/telvo_soft.so ;;
    # Both engines put VP8 before H.264 (the hosts inherit the setting).
    vp8) export TELVO_ENGINE_SETTINGS='{"video.force_codec": "vp8"}' ;;
    *)
      echo "unknown demo word: $arg" >&2
      demo_usage
      exit 2
      ;;
    esac
  done
  # One demo at a time in a clone: they share the build tree and the results folder.
  mkdir -p "$BUILD"
  exec 9>"$BUILD/demo.lock"
  if ! flock -n 9; then
    echo "another demo is running in this clone (results in $BUILD/demo/); wait for it to end" >&2
    exit 1
  fi
  trap stop_demo INT TERM
  echo "the previous demo's results in $BUILD/demo/ are replaced by this run's"
  # Only what the demo runs.
  build_release telvo_demo call_driver call_view_check pepper_host telvo_gl telvo_soft
  stage "demo"
  "$BUILD/release/tools/demo/telvo_demo"
  local verdict=0
  run_plugin_demo "$direct" "$plugin" || verdict=$?
  stage_done "demo"
  if [ "$verdict" -ne 0 ]; then
    echo
    echo "=== the demo failed (status $verdict)"
    exit "$verdict"
  fi
}

main() {
  local cmd=${1:-}
  shift || true
  local started
  started=$(date +%s)
  case "$cmd" in
  demo)
    install_packages
    # Not in a condition: a failed build must still end the script (set -e).
    run_demo "$@"
    ;;
  test)
    install_packages
    check_layers
    local stages=("$@")
    [ ${#stages[@]} -gt 0 ] || stages=(asan tsan fuzz node release)
    local s
    for s in "${stages[@]}"; do
      case "$s" in
      asan) run_asan ;;
      tsan) run_tsan ;;
      fuzz) run_fuzz ;;
      node) run_node ;;
      release) run_release_e2e ;;
      *) echo "unknown stage: $s" >&2; exit 2 ;;
      esac
    done
    ;;
  tsan)
    install_packages
    run_tsan
    ;;
  bench)
    install_packages
    run_bench
    ;;
  *)
    # The header comment above is the usage.
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 2
    ;;
  esac
  echo
  echo "=== all done in $(($(date +%s) - started)) s"
}

main "$@"
