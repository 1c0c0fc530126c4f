# Shared by scripts/test, scripts/run and scripts/bench: services that the
# tests and the client need, started here and stopped on exit.
pids=()
stop_services() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
}
trap stop_services EXIT

start_display() {
  if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then return; fi
  local n=99
  while [[ -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
}

start_fake_api() {
  export API_PORT=${API_PORT:-8787}
  export MIREL_FAKE_API=http://127.0.0.1:$API_PORT
  [[ -f tests/fake-api/server.mjs ]] || return 0
  if curl -fsS "$MIREL_FAKE_API/__control/health" >/dev/null 2>&1; then return; fi
  PORT=$API_PORT node tests/fake-api/server.mjs >"${TMPDIR:-/tmp}/mirel-fake-api-$API_PORT.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    curl -fsS "$MIREL_FAKE_API/__control/health" >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "the fake account API did not start; see ${TMPDIR:-/tmp}/mirel-fake-api-$API_PORT.log" >&2
  return 1
}
