#!/bin/sh
# Installs the benchmark's peers (PostgreSQL 15 server and libpq, SQLite) from Debian and keeps
# Debian's default cluster stopped: the benchmark runs its own throw-away cluster.
set -e
need=""
for p in postgresql-15 libpq-dev libsqlite3-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
if [ -n "$need" ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
fi
if command -v pg_lsclusters >/dev/null 2>&1; then
  pg_lsclusters -h 2>/dev/null | while read -r ver name port status rest; do
    [ "$status" = "online" ] && pg_ctlcluster "$ver" "$name" stop || true
  done
fi
