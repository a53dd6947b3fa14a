#!/usr/bin/env bash
# Runs a program with a print queue of its own that writes PDF files:
#   start_cups_pdf.sh PROGRAM [ARGS...]
# Starts a private CUPS scheduler in a temporary folder, listening only on a Unix socket
# there (never on the network), with one cups-pdf queue as its default destination, and
# runs PROGRAM with:
#   CUPS_SERVER           the scheduler's socket, so lp and the printing library use it
#   ZEQ_PDF_QUEUE         the queue's name
#   ZEQ_PDF_QUEUE_OUT     the folder the queue writes each job's PDF into
# The scheduler is stopped by its own process id when the program ends; the program's exit
# status is the script's. Without cupsd, cups-pdf or the right to run them, the program is
# run without a queue (ZEQ_PDF_QUEUE unset) and the tests that need one skip.
set -uo pipefail

[ $# -gt 0 ] || { echo "start_cups_pdf.sh: no program given" >&2; exit 2; }

backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
no_queue() {
  echo "start_cups_pdf.sh: $1; running without a PDF queue" >&2
  shift
  unset ZEQ_PDF_QUEUE ZEQ_PDF_QUEUE_OUT
  "$@"
}
if [ ! -x "$cupsd" ] || [ ! -x "$backend" ] || [ ! -r "$ppd" ]; then
  no_queue "cupsd or cups-pdf is missing (packages cups, printer-driver-cups-pdf)" "$@"
  exit $?
fi
# The cups-pdf back end runs only for a scheduler started by root.
if [ "$(id -u)" -ne 0 ]; then
  no_queue "not root, so no private scheduler can run cups-pdf" "$@"
  exit $?
fi

# The filters run as the scheduler's unprivileged user: the folder must be readable.
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-cups-XXXXXX") || exit 2
chmod 755 "$work"
queue="zeqpdf$$"
# cups-pdf reads the configuration of a queue from its fixed folder, by the name its
# device URI gives: one of our own, removed again at the end.
pdf_conf="/etc/cups/cups-pdf-$queue.conf"
cupsd_pid=""
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
  fi
  rm -f "$pdf_conf"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkdir -p "$work/root/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" "$work/out" "$work/pdfspool"
chmod 755 "$work/root" "$work/root/ppd" "$work/cache" "$work/state" "$work/log"
chmod 1777 "$work/out"
chmod 700 "$work/pdfspool"
sock="$work/cups.sock"
cat >"$work/root/cups-files.conf" <<EOF
ServerRoot $work/root
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice No
Sandboxing Relaxed
EOF
cat >"$work/root/cupsd.conf" <<EOF
LogLevel warn
Listen $sock
Browsing No
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$pdf_conf" <<EOF
Out $work/out
AnonDirName $work/out
Spool $work/pdfspool
Label 0
UserUMask 0022
Grp root
EOF

"$cupsd" -f -c "$work/root/cupsd.conf" -s "$work/root/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$sock"
ready=""
for _ in $(seq 200); do
  if [ -S "$sock" ] && lpstat -r >/dev/null 2>&1; then ready=1; break; fi
  kill -0 "$cupsd_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$ready" ]; then
  cat "$work/log/cupsd.out" "$work/log/error_log" >&2 2>/dev/null
  no_queue "the scheduler did not start" "$@"
  exit $?
fi
if ! lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" -o pdftops-renderer-default=pdftops >"$work/log/lpadmin.out" 2>&1 ||
   ! lpadmin -d "$queue" >>"$work/log/lpadmin.out" 2>&1; then
  cat "$work/log/lpadmin.out" >&2
  no_queue "the queue could not be made" "$@"
  exit $?
fi

export ZEQ_PDF_QUEUE="$queue" ZEQ_PDF_QUEUE_OUT="$work/out"
"$@"
status=$?
exit $status
