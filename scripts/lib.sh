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
  export MIREL_FAKE_API=${MIREL_FAKE_API:-http://127.0.0.1:8787}
  [[ -f tests/fake-api/server.mjs ]] || return 0
  if curl -fsS "$MIREL_FAKE_API/__control/health" >/dev/null 2>&1; then return; fi
  PORT=8787 node tests/fake-api/server.mjs >"${TMPDIR:-/tmp}/mirel-fake-api.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    curl -fsS "$MIREL_FAKE_API/__control/health" >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "the fake account API did not start; see ${TMPDIR:-/tmp}/mirel-fake-api.log" >&2
  return 1
}
