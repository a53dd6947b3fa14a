#!/usr/bin/env bash
# The demonstration of the data side (`make demo`): a sample project in a fresh
# temporary folder, every demonstration section of resources/data/demo/ added, the dump
# and one text.
#
#   tools/demo.sh DIR_OF_BINARIES      (e.g. build/release/bin)
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR_OF_BINARIES" >&2
  exit 2
fi

root="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
bin_dir="$(cd -- "$1" && pwd)"
zeqtool="$bin_dir/zeqtool"
if [[ ! -x "$zeqtool" ]]; then
  echo "demo: no zeqtool in $bin_dir" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zeq-demo.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
project="$work/sample project.spp"

echo "== zeqtool project new"
"$zeqtool" project new "$project" --title "Sample Office Building"

shopt -s nullglob
sections=("$root"/resources/data/demo/*.mas)
if [[ ${#sections[@]} -eq 0 ]]; then
  echo "demo: no sections in $root/resources/data/demo" >&2
  exit 1
fi

echo "== zeqtool project add (number and title from each file's header)"
for file in "${sections[@]}"; do
  handle="$("$zeqtool" project add "$project" --text "$file")"
  echo "  $(basename -- "$file") -> handle $handle"
done

echo
echo "== zeqtool project dump"
"$zeqtool" project dump "$project"

shown="$(basename -- "${sections[0]}" .mas)"
echo
echo "== zeqtool project text --number $shown (control bytes shown as ^X, CR left out)"
"$zeqtool" project text "$project" --number "$shown" | tr -d '\r' | cat -v
