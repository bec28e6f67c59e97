# Sourced by the shell tests that start programs in the background.

# Waits at most 20 seconds for a background process to end; its status
# (1 after killing one that did not end).
finish() {
  local pid=$1 i
  for i in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    return 1
  fi
  wait "$pid"
}
