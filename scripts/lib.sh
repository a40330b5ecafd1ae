# Shared by scripts/run, scripts/test and bench/run: configure and build, and a throwaway
# PostgreSQL server.
KX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KX_JOBS="${KX_JOBS:-$(nproc)}"

kx_build() {
  local dir="$1"; shift
  cmake -S "$KX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$KX_JOBS"
}

# The server refuses to run as root: use the postgres account then.
kx_as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# kx_start_pg [server options...]: starts a PostgreSQL cluster of its own in a temporary
# folder, on 127.0.0.1 and a free port, and stops it and removes the folder when the calling
# shell exits. Sets KX_PG_WORK, KX_PG_PORT and the KX_TEST_PG* variables the tests read.
kx_start_pg() {
  KX_PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  [ -x "$KX_PG_BIN/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; return 1; }
  KX_PG_WORK="$(mktemp -d /tmp/kxpg.XXXXXX)"
  chmod 755 "$KX_PG_WORK"
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || useradd --system --home-dir /var/lib/postgresql postgres
    chown postgres "$KX_PG_WORK"
  fi
  trap kx_stop_pg EXIT INT TERM
  kx_as_pg "$KX_PG_BIN/initdb" -D "$KX_PG_WORK/data" -U postgres -A trust -E UTF8 --locale=C \
    >"$KX_PG_WORK/initdb.log" 2>&1 || { cat "$KX_PG_WORK/initdb.log" >&2; echo "initdb failed" >&2; return 1; }
  mkdir -p "$KX_PG_WORK/sock" && { [ "$(id -u)" -ne 0 ] || chown postgres "$KX_PG_WORK/sock"; }
  KX_PG_PORT=""
  local try p
  for try in $(seq 1 20); do
    p=$(( 20000 + (RANDOM % 20000) ))
    if kx_as_pg "$KX_PG_BIN/pg_ctl" -D "$KX_PG_WORK/data" -l "$KX_PG_WORK/server.log" -w -t 30 \
         -o "-p $p -k $KX_PG_WORK/sock -c listen_addresses=127.0.0.1 $*" start >/dev/null 2>&1; then
      KX_PG_PORT=$p; break
    fi
  done
  [ -n "$KX_PG_PORT" ] || { cat "$KX_PG_WORK/server.log" >&2 || true; echo "The test PostgreSQL server could not be started" >&2; return 1; }
  export KX_TEST_PGHOST=127.0.0.1 KX_TEST_PGPORT=$KX_PG_PORT KX_TEST_PGUSER=postgres KX_TEST_PGPASSWORD=
  echo "PostgreSQL test server on 127.0.0.1:$KX_PG_PORT"
}

kx_stop_pg() {
  [ -n "${KX_PG_WORK:-}" ] || return 0
  kx_as_pg "$KX_PG_BIN/pg_ctl" -D "$KX_PG_WORK/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$KX_PG_WORK"
  KX_PG_WORK=""
}
