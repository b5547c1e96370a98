# Sourced by the shop's runs: a work folder removed at the end with the server it started, and the
# server started on a free loopback port.
work=$(mktemp -d "/tmp/shop-$1-XXXXXX")
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$1"; [ -z "${2:-}" ] || cat "$2"; exit 1; }

# qzserver on a built server folder; sets server_pid and port.
start_server() {  # FOLDER
  # The background start empties server.out only once it runs: an earlier server's line must not be read.
  rm -f "$work/server.out" "$work/server.err"
  "$qzserver" "$1" --port 0 --no-tls >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  wait_for_server
}

# Until the server of server_pid, its output in server.out, says where it listens; sets port.
wait_for_server() {
  for _ in $(seq 1 300); do
    grep -q "listening on port" "$work/server.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended:" "$work/server.err"
    sleep 0.1
  done
  port=$(sed -n 's/^qzserver: listening on port \([0-9]*\).*/\1/p' "$work/server.out")
  [ -n "$port" ] || fail "the server did not listen:" "$work/server.err"
}

stop_server() {
  kill "$server_pid" && wait "$server_pid" || true
  server_pid=
}
