# Sourced by test.sh after the PostgreSQL server started: an ODBC
# configuration of the test run's own (unixODBC reads ODBCSYSINI and ODBCINI,
# never the system's files) with the psqlODBC and SQLite ODBC drivers and a
# data source "velmora_pg" on the private PostgreSQL server.
# Exported: ODBCSYSINI, ODBCINI. When a driver is missing,
# VELMORA_TEST_ODBC_ERROR says why, and the ODBC tests fail with it.

velmora_odbc_dir=""

velmora_odbc_stop() {
  if [ -n "$velmora_odbc_dir" ]; then
    rm -rf "$velmora_odbc_dir"
    velmora_odbc_dir=""
  fi
}

velmora_odbc_start() {
  unset VELMORA_TEST_ODBC_ERROR
  local libdir pg sqlite
  libdir=$(ls -d /usr/lib/*/odbc 2>/dev/null | head -n 1)
  pg="$libdir/psqlodbcw.so"
  sqlite="$libdir/libsqlite3odbc.so"
  if [ -z "$libdir" ] || [ ! -f "$pg" ] || [ ! -f "$sqlite" ]; then
    echo "odbc-test-setup: the ODBC drivers are missing (odbc-postgresql, libsqliteodbc); the ODBC tests will fail" >&2
    export VELMORA_TEST_ODBC_ERROR="the ODBC drivers are missing (Debian packages odbc-postgresql, libsqliteodbc)"
    return 0
  fi
  velmora_odbc_dir=$(mktemp -d -t vlodbc.XXXXXX)
  cat >"$velmora_odbc_dir/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Driver=$pg

[SQLite3]
Driver=$sqlite
INI
  cat >"$velmora_odbc_dir/odbc.ini" <<INI
[velmora_pg]
Driver=PostgreSQL Unicode
Servername=${VELMORA_TEST_PG_HOST:-127.0.0.1}
Port=${VELMORA_TEST_PG_PORT:-0}
Database=${VELMORA_TEST_PG_DATABASE:-velmora}
INI
  export ODBCSYSINI="$velmora_odbc_dir" ODBCINI="$velmora_odbc_dir/odbc.ini"
}
