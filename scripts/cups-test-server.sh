# Sourced by test.sh: starts a private CUPS server for the printer tests and
# stops it when the shell exits (velmora_cups_stop, called from test.sh's
# exit trap).
#
# Everything is private to this run, so several checkouts can test at once:
# free loopback ports, a temporary folder for configuration, spool, logs and
# state. Behind the server:
#   velmora            an IPP Everywhere queue over an ippeveprinter on
#                      loopback that keeps every document it receives; the
#                      server's default printer, A4 by default;
#   velmora-raw        a raw queue whose documents the server keeps;
#   velmora-rejecting  a raw queue that refuses new jobs.
# Exported for the tests: CUPS_SERVER, VELMORA_TEST_CUPS_DIR (the folder),
# VELMORA_TEST_IPP_SPOOL (what ippeveprinter received) and
# VELMORA_TEST_CUPS_SPOOL (the server's own job files). When the server
# cannot be started, none is exported and the printer tests skip.

velmora_cups_pids=()
velmora_cups_dir=""

velmora_cups_stop() {
  local pid
  for pid in "${velmora_cups_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${velmora_cups_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  velmora_cups_pids=()
  if [ -n "$velmora_cups_dir" ]; then
    rm -rf "$velmora_cups_dir"
    velmora_cups_dir=""
  fi
}

velmora_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

velmora_cups_start() {
  local cupsd lpadmin ippeve dbus
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
  ippeve=$(command -v ippeveprinter || true)
  dbus=$(command -v dbus-daemon || true)
  if [ ! -x "$cupsd" ] || [ ! -x "$lpadmin" ] || [ -z "$ippeve" ] || [ -z "$dbus" ]; then
    echo "cups-test-server: cupsd, lpadmin, ippeveprinter or dbus-daemon missing; printer tests will skip" >&2
    return 0
  fi

  local dir port ipp_port
  dir=$(mktemp -d -t vlcups.XXXXXX)
  velmora_cups_dir=$dir
  # The scheduler runs its backends as an unprivileged user: the folder must
  # be passable for it.
  chmod 0755 "$dir"
  mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" "$dir/ipp"
  port=$(velmora_free_port)
  ipp_port=$(velmora_free_port)

  cat >"$dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
DefaultAuthType None
Browsing No
WebInterface No
PreserveJobFiles Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
CacheDir $dir/cache
StateDir $dir/state
RequestRoot $dir/spool
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
EOF

  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  velmora_cups_pids+=($!)

  # ippeveprinter needs a message bus for its (unused) service announcement.
  "$dbus" --session --nofork --address="unix:path=$dir/bus.sock" >"$dir/log/dbus.out" 2>&1 &
  velmora_cups_pids+=($!)
  local i
  for i in $(seq 1 50); do
    [ -S "$dir/bus.sock" ] && break
    sleep 0.1
  done

  # -c /bin/true: each job is "printed" at once; -k keeps the documents.
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus.sock" "$ippeve" -2 -k -r off -n localhost \
    -p "$ipp_port" -d "$dir/ipp" -c /bin/true -f application/pdf,application/octet-stream \
    "Velmora Test" >"$dir/log/ippeveprinter.out" 2>&1 &
  velmora_cups_pids+=($!)

  local server="127.0.0.1:$port" ok=""
  for i in $(seq 1 300); do
    if CUPS_SERVER=$server "$lpadmin" -p velmora -E -v "ipp://localhost:$ipp_port/ipp/print" -m everywhere \
      2>/dev/null; then
      ok=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$ok" ]; then
    echo "cups-test-server: the test CUPS server did not start; printer tests will skip" >&2
    cat "$dir/log/cupsd.out" "$dir/log/ippeveprinter.out" >&2 2>/dev/null || true
    velmora_cups_stop
    return 0
  fi
  # The server builds the queue's description in the background; the
  # default paper can be set once it is there.
  for i in $(seq 1 300); do
    [ -s "$dir/ppd/velmora.ppd" ] && break
    sleep 0.1
  done
  CUPS_SERVER=$server "$lpadmin" -p velmora -o PageSize=A4
  # ... and the queue's attributes are complete once it states that paper
  # with its margins, its trays and the papers it takes. Under heavy load
  # this can take many seconds; a queue that never gets there would make
  # the printer tests fail for the wrong reason, so the run stops here.
  local attrs="" missing=""
  for i in $(seq 1 600); do
    attrs=$(ipptool -tv "ipp://$server/printers/velmora" get-printer-attributes.test 2>/dev/null || true)
    missing=""
    grep -q 'media-default (keyword) = iso_a4_210x297mm' <<<"$attrs" || missing+=" media-default"
    grep -q 'media-col-default (collection) = .*media-size={x-dimension=21000' <<<"$attrs" ||
      missing+=" media-col-default"
    grep -q 'media-col-database' <<<"$attrs" || missing+=" media-col-database"
    grep -q 'media-source-supported' <<<"$attrs" || missing+=" media-source-supported"
    [ -z "$missing" ] && break
    sleep 0.1
  done
  if [ -n "$missing" ]; then
    echo "cups-test-server: the test queue's description is incomplete after 60 s (missing:$missing)" >&2
    cat "$dir/log/cupsd.out" "$dir/log/ippeveprinter.out" >&2 2>/dev/null || true
    velmora_cups_stop
    return 1
  fi
  CUPS_SERVER=$server "$lpadmin" -d velmora
  CUPS_SERVER=$server "$lpadmin" -p velmora-raw -E -v file:///dev/null 2>/dev/null
  CUPS_SERVER=$server "$lpadmin" -p velmora-rejecting -E -v file:///dev/null 2>/dev/null
  CUPS_SERVER=$server cupsreject -r "Velmora test queue refuses jobs" velmora-rejecting

  export CUPS_SERVER=$server
  export VELMORA_TEST_CUPS_DIR=$dir
  export VELMORA_TEST_IPP_SPOOL=$dir/ipp
  export VELMORA_TEST_CUPS_SPOOL=$dir/spool
  # The server's default decides, not a user's or the environment's choice.
  unset LPDEST PRINTER
}
