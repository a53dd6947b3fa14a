#!/usr/bin/env bash
# Times each command-line workload of the release build beside an outside program doing
# comparable work on the same input, in pairs taken in turn (so both see the same machine),
# and prints the medians, their ratio and each side's peak memory.
#
#   bench/anchors.sh [--runs N] [--bin DIR] [--work DIR] [--soffice]
#
# Needs the release build (`cmake --preset release && cmake --build --preset release`) and
# /usr/bin/time. Anchors that are not installed are skipped and named: onsgmls (Debian
# package opensp), diff, cat; with --soffice also LibreOffice (libreoffice-writer).
set -euo pipefail

runs=5
soffice=0
bin=build/release/bin
work=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --soffice) soffice=1; shift ;;
    *) echo "usage: bench/anchors.sh [--runs N] [--bin DIR] [--work DIR] [--soffice]" >&2; exit 2 ;;
  esac
done
[[ $runs -ge 1 ]] || { echo "--runs takes a count from 1" >&2; exit 2; }
for tool in zeqtool sgml_master_gen project_gen section_gen; do
  [[ -x $bin/$tool ]] || { echo "$bin/$tool is missing: build the release configuration first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-anchors-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
zeqtool=$(realpath "$bin/zeqtool")
# No settings or data source of the user's reach the runs.
export HOME=$work/home XDG_CONFIG_DIRS=$work/etc ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

# One timed run: prints "seconds peak_kB" (the wall time from the shell's microsecond
# clock, the peak from /usr/bin/time); the command's output goes to $work/out.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >"$work/out" 2>"$work/err" || {
    echo "failed: $*" >&2
    tail -n 5 "$work/err" >&2
    return 1
  }
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time.txt")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-34s %9s %9s   %-26s %9s %9s %7s\n' workload seconds peak_MB anchor seconds peak_MB ratio

# pair NAME ANCHOR_NAME -- COMMAND... [--anchor ANCHOR_COMMAND...]: the medians of $runs
# pairs. A setup command in $before runs ahead of every run of the workload.
before=
pair() {
  local name=$1 anchor=$2
  shift 2
  local cmd=() alt=()
  while [[ $# -gt 0 && $1 != --anchor ]]; do cmd+=("$1"); shift; done
  [[ $# -gt 0 ]] && { shift; alt=("$@"); }
  local ts=() ms=() ta=() ma=() i r
  for ((i = 0; i < runs; i++)); do
    [[ -n $before ]] && eval "$before"
    r=$(measure "${cmd[@]}") || return 0
    ts+=("${r% *}"); ms+=("${r#* }")
    if [[ ${#alt[@]} -gt 0 ]]; then
      r=$(measure "${alt[@]}") || { alt=(); continue; }
      ta+=("${r% *}"); ma+=("${r#* }")
    fi
  done
  local t m
  t=$(printf '%s\n' "${ts[@]}" | median)
  m=$(printf '%s\n' "${ms[@]}" | median)
  if [[ ${#ta[@]} -gt 0 ]]; then
    local at am
    at=$(printf '%s\n' "${ta[@]}" | median)
    am=$(printf '%s\n' "${ma[@]}" | median)
    printf '%-34s %9.3f %9.1f   %-26s %9.3f %9.1f %7s\n' "$name" "$t" "$(echo "$m / 1024" | bc -l)" "$anchor" "$at" \
      "$(echo "$am / 1024" | bc -l)" "$(awk -v a="$t" -v b="$at" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')"
  else
    printf '%-34s %9.3f %9.1f   %-26s\n' "$name" "$t" "$(echo "$m / 1024" | bc -l)" "$anchor"
  fi
}

have() { command -v "$1" >/dev/null 2>&1; }

# The inputs: a 700-section master, a 4,095-section project (room for one check-in), a
# 63-section one, a 700-section project of
# real-size sections, two 5,000-element sections.
"$bin/sgml_master_gen" "$work/master.sgm" --sections 700 >/dev/null
"$bin/project_gen" "$work/big.spp" --sections 4095 >/dev/null
"$bin/project_gen" "$work/small.spp" --sections 63 >/dev/null
"$bin/project_gen" "$work/real.spp" --sections 700 --elements 400 >/dev/null
"$bin/section_gen" "$work/base.mas" --elements 5000 --seed 1 >/dev/null
"$bin/section_gen" "$work/viewed.mas" --elements 5000 --seed 1 --edited 10 >/dev/null
mkdir -p "$work/rtf"

if have onsgmls; then
  pair "sgml tokens (700 sections)" "onsgmls -wno-valid" "$zeqtool" sgml tokens "$work/master.sgm" \
    --anchor sh -c 'onsgmls -wno-valid -E0 "$0" >/dev/null 2>&1; test $? -le 1' "$work/master.sgm"
  pair "sgml parse (700 sections)" "onsgmls -wno-valid" "$zeqtool" sgml parse "$work/master.sgm" --out "$work/master.mas" \
    --anchor sh -c 'onsgmls -wno-valid -E0 "$0" >/dev/null 2>&1; test $? -le 1' "$work/master.sgm"
else
  pair "sgml tokens (700 sections)" "(onsgmls not installed)" "$zeqtool" sgml tokens "$work/master.sgm"
  pair "sgml parse (700 sections)" "(onsgmls not installed)" "$zeqtool" sgml parse "$work/master.sgm" --out "$work/master.mas"
fi
pair "sgml stats (700 sections)" "" "$zeqtool" sgml stats "$work/master.sgm"
pair "do nothing (--help)" "cat of the project" "$zeqtool" --help --anchor cat "$work/big.spp"
pair "project dump (4,095 sections)" "cat of the project" "$zeqtool" project dump "$work/big.spp" --anchor cat "$work/big.spp"
pair "project dump --json (4,095)" "cat of the project" "$zeqtool" project dump "$work/big.spp" --json --anchor cat "$work/big.spp"
# A check-in takes the section back and puts its successor in the project's one free place,
# so every run starts from a fresh copy of the project with the section checked out.
before="cp '$work/big.spp' '$work/checkin.spp' && '$zeqtool' project checkout '$work/checkin.spp' --number '01 01 00' --out '$work/section.mas' >/dev/null"
pair "project checkin (4,095 sections)" "" "$zeqtool" project checkin "$work/checkin.spp" --number "01 01 00" --from "$work/section.mas"
before="cp '$work/small.spp' '$work/checkin.spp' && '$zeqtool' project checkout '$work/checkin.spp' --number '01 01 00' --out '$work/section.mas' >/dev/null"
pair "project checkin (63 sections)" "" "$zeqtool" project checkin "$work/checkin.spp" --number "01 01 00" --from "$work/section.mas"
before=
pair "section compare (5,000 elements)" "diff -a" "$zeqtool" section compare "$work/base.mas" "$work/viewed.mas" \
  --anchor sh -c 'diff -a "$0" "$1"; test $? -le 1' "$work/base.mas" "$work/viewed.mas"
before="rm -rf '$work/rtf' && mkdir -p '$work/rtf'"
pair "project export rtf (700 sections)" "" "$zeqtool" project export "$work/real.spp" "$work/rtf" --format rtf --all
before=
if [[ $soffice == 1 ]] && have soffice; then
  # LibreOffice converting one section's text (--soffice): one run, it is slow.
  "$zeqtool" project text "$work/real.spp" --number "01 01 00" >"$work/one.txt"
  runs=1 pair "soffice rtf of one section's text" "" soffice --headless --convert-to rtf --outdir "$work" "$work/one.txt"
fi
