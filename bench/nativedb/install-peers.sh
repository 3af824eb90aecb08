#!/bin/sh
# The native layer benchmark's peers: PostgreSQL 15 and libpq from Debian. The benchmark runs its
# own throw-away cluster (run-bench.sh); Debian's default cluster is stopped and left so.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends postgresql-15 libpq-dev
if command -v pg_ctlcluster >/dev/null; then
  pg_ctlcluster 15 main stop 2>/dev/null || true
fi
