# Sourced by test.sh: a private Firebird 3 for the database tests, the
# embedded engine (libfbclient with the Engine12 provider) on database files
# in a temporary folder, with its lock and temporary files there too, so
# that no system service is used and several checkouts can test at once.
# It is started by creating and reading a database with isql-fb.
# Exported for the tests: VELMORA_TEST_FB_DIR (the folder for database
# files), FIREBIRD_LOCK and FIREBIRD_TMP. When it cannot start,
# VELMORA_TEST_FB_ERROR says why, and the tests that need it fail with it.

velmora_fb_dir=""

velmora_fb_stop() {
  if [ -n "$velmora_fb_dir" ]; then
    rm -rf "$velmora_fb_dir"
    velmora_fb_dir=""
  fi
}

velmora_fb_fail() {
  echo "firebird-test-server: $1; the Firebird tests will fail" >&2
  export VELMORA_TEST_FB_ERROR="$1"
  velmora_fb_stop
}

velmora_fb_start() {
  unset VELMORA_TEST_FB_ERROR VELMORA_TEST_FB_DIR
  if ! command -v isql-fb >/dev/null 2>&1; then
    velmora_fb_fail "isql-fb is not installed (Debian package firebird3.0-utils)"
    return 0
  fi
  velmora_fb_dir=$(mktemp -d -t vlfb.XXXXXX)
  mkdir -p "$velmora_fb_dir/lock" "$velmora_fb_dir/tmp"
  export FIREBIRD_LOCK="$velmora_fb_dir/lock" FIREBIRD_TMP="$velmora_fb_dir/tmp"
  if ! printf "create database '%s' user 'SYSDBA';\nselect 1 from rdb\$database;\n" "$velmora_fb_dir/probe.fdb" |
    isql-fb -q >"$velmora_fb_dir/probe.log" 2>&1 || grep -q "error\|Statement failed" "$velmora_fb_dir/probe.log"; then
    cat "$velmora_fb_dir/probe.log" >&2
    velmora_fb_fail "the embedded Firebird engine did not open a database (Debian package firebird3.0-server-core)"
    return 0
  fi
  export VELMORA_TEST_FB_DIR="$velmora_fb_dir"
}
