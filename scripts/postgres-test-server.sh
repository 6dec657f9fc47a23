# Sourced by test.sh: starts a private PostgreSQL server for the database
# tests and stops it when the shell exits (velmora_pg_stop, called from
# test.sh's exit trap).
#
# Everything is private to this run, so several checkouts can test at once:
# a cluster made by initdb in a temporary folder, owned by an unprivileged
# user (the server refuses to run as root), listening on a free loopback
# port and on a socket in its own folder, trusting local connections.
# Exported for the tests: VELMORA_TEST_PG_HOST, VELMORA_TEST_PG_PORT,
# VELMORA_TEST_PG_USER and VELMORA_TEST_PG_DATABASE, and
# VELMORA_TEST_PG_LOGIN_USER, the one role whose password is checked (over
# TCP; the tests create it). When the server cannot
# be started, VELMORA_TEST_PG_ERROR says why, and the tests that need it
# fail with that reason.

velmora_pg_dir=""
velmora_pg_ctl=""
velmora_pg_as=()

velmora_pg_stop() {
  if [ -n "$velmora_pg_dir" ]; then
    if [ -n "$velmora_pg_ctl" ] && [ -f "$velmora_pg_dir/data/postmaster.pid" ]; then
      "${velmora_pg_as[@]}" "$velmora_pg_ctl" -D "$velmora_pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$velmora_pg_dir"
    velmora_pg_dir=""
  fi
}

velmora_pg_fail() {
  echo "postgres-test-server: $1; the PostgreSQL tests will fail" >&2
  export VELMORA_TEST_PG_ERROR="$1"
  velmora_pg_stop
}

velmora_pg_start() {
  unset VELMORA_TEST_PG_ERROR VELMORA_TEST_PG_HOST VELMORA_TEST_PG_PORT VELMORA_TEST_PG_USER VELMORA_TEST_PG_DATABASE \
    VELMORA_TEST_PG_LOGIN_USER
  local bindir=""
  if command -v pg_config >/dev/null 2>&1 && [ -x "$(pg_config --bindir)/initdb" ]; then
    bindir=$(pg_config --bindir)
  else
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  fi
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
    velmora_pg_fail "initdb and pg_ctl are not installed (Debian package postgresql)"
    return 0
  fi
  velmora_pg_ctl=$bindir/pg_ctl

  # As root the cluster belongs to the server's own unprivileged user.
  velmora_pg_as=()
  local owner
  owner=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    id "$owner" >/dev/null 2>&1 || owner=nobody
    velmora_pg_as=(setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups --)
  fi

  local dir port
  dir=$(mktemp -d -t vlpg.XXXXXX)
  velmora_pg_dir=$dir
  mkdir -p "$dir/data" "$dir/socket"
  chmod 0755 "$dir"
  chmod 0700 "$dir/data" "$dir/socket"
  if [ "$(id -u)" -eq 0 ]; then chown -R "$owner" "$dir/data" "$dir/socket"; fi
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')

  if ! "${velmora_pg_as[@]}" "$bindir/initdb" -D "$dir/data" -U velmora -A trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    velmora_pg_fail "initdb failed (see above)"
    return 0
  fi
  # One role logs in over TCP with its password (the login tests); every
  # other connection is trusted.
  "${velmora_pg_as[@]}" sh -c '{ echo "host all velmora_login 127.0.0.1/32 scram-sha-256"; cat "$1"; } >"$1.new" &&
    mv "$1.new" "$1"' sh "$dir/data/pg_hba.conf"
  if ! "${velmora_pg_as[@]}" "$velmora_pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c fsync=off" start >/dev/null 2>&1; then
    cat "$dir/data/server.log" >&2 2>/dev/null || true
    velmora_pg_fail "the test PostgreSQL server did not start on port $port (see above)"
    return 0
  fi
  if ! "${velmora_pg_as[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$port" -U velmora velmora >"$dir/createdb.log" 2>&1; then
    cat "$dir/createdb.log" >&2
    velmora_pg_fail "createdb failed (see above)"
    return 0
  fi

  export VELMORA_TEST_PG_HOST=127.0.0.1
  export VELMORA_TEST_PG_PORT=$port
  export VELMORA_TEST_PG_USER=velmora
  export VELMORA_TEST_PG_DATABASE=velmora
  export VELMORA_TEST_PG_LOGIN_USER=velmora_login
}
