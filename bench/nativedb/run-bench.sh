#!/bin/sh
# Runs the native layer's benchmark with a throw-away PostgreSQL 15 cluster in a temporary folder:
# owned by and started as the postgres system user when run as root (PostgreSQL refuses to run as
# root), listening on a Unix socket in that folder and on a free loopback TCP port, commits not
# waited for on disk (synchronous_commit=off, as the engine's write-ahead log is not synced on
# commit either). The cluster is stopped and removed at the end; Debian's default one is untouched.
#
#   bench/nativedb/run-bench.sh [build/bench/bin/nativedb_bench] [benchmark options]
set -eu
bench=${1:-build/bench/bin/nativedb_bench}
[ $# -gt 0 ] && shift
pgbin=/usr/lib/postgresql/15/bin
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL 15 is missing: run bench/nativedb/install-peers.sh" >&2; exit 1; }

dir=$(mktemp -d /tmp/rudoz-pg-XXXXXX)
as_owner() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  chown postgres:postgres "$dir"
  as_owner() { runuser -u postgres -- "$@"; }
fi
chmod 700 "$dir"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

stop() {
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

as_owner "$pgbin/initdb" -D "$dir/data" -A trust -U postgres >/dev/null
as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c synchronous_commit=off -c max_connections=50" \
  start >/dev/null
RUDOZ_BENCH_PG_SOCKET=$dir RUDOZ_BENCH_PG_PORT=$port "$bench" "$@"
