#!/usr/bin/env bash
# Runs a command with a private CUPS server that has one PDF printer, "pixtest" (cups-pdf), as
# its default queue:  tests/print/with_cupsd.sh COMMAND [ARGS...]
# The server lives in a fresh folder, listens only on a socket there (CUPS_SERVER points the
# command at it) and is stopped by its process id afterwards. cups-pdf writes each job as a PDF
# into the PDF folder of the submitting user's home. Exits 77 (skipped) when CUPS, cups-pdf or
# root rights (cups-pdf runs as root) are missing.
set -u
if [ "$(id -u)" != 0 ] || [ ! -x /usr/sbin/cupsd ] || ! command -v lpadmin >/dev/null ||
   [ ! -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ] || [ ! -x /usr/lib/cups/backend/cups-pdf ] ||
   ! getent passwd lp >/dev/null; then
  echo "with_cupsd: CUPS with cups-pdf, run as root, is needed (see scripts/install-deps.sh)" >&2
  exit 77
fi
dir=$(mktemp -d /tmp/pixavue-cups-XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp" "$dir/log" "$dir/ppd" "$dir/ssl"
chown lp:lp "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp" "$dir/log"
cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
WebInterface No
Browsing No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
# cupsd refuses to run its filters as root: they run as lp.
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
EOF
# cups-pdf writes every server's jobs into the same folder, named by job number, and a fresh
# server counts from 1: this one counts from a number of its own (100 jobs per process id), so
# that runs side by side (and files a failed run left behind) never give two jobs one name.
cat >"$dir/cache/job.cache" <<EOF
# Job cache file for CUPS
NextJobId $(( ($$ % 20000000) * 100 + 1 ))
EOF
chown lp:lp "$dir/cache/job.cache"
# In the foreground (-f), so that $! is the server itself.
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpadmin -p pixtest -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null ||
   ! lpadmin -d pixtest; then
  echo "with_cupsd: the test printer could not be set up" >&2
  cat "$dir/log/error_log" >&2 2>/dev/null
  exit 1
fi
"$@"
status=$?
exit $status
