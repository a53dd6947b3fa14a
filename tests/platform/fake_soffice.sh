#!/bin/sh
# Stands in for LibreOffice in the office converter module's tests. Called as the module
# calls LibreOffice (the document's copy last, --outdir before it); what it does is the
# word on the second line of the document:
#   convert  write the copy unchanged as <outdir>/document.rtf and exit 0
#   fail     print an error and exit 3
#   nothing  print a line and exit 0 without writing anything
#   hang     sleep far longer than the module's test time limit
outdir=
for arg in "$@"; do
  if [ "$previous" = "--outdir" ]; then outdir=$arg; fi
  previous=$arg
  copy=$arg
done
word=$(sed -n 2p "$copy")
case "$word" in
  convert) cp "$copy" "$outdir/document.rtf"; exit 0 ;;
  fail) echo "Error: source file could not be loaded" >&2; exit 3 ;;
  nothing) echo "convert $copy as a Writer document -> nowhere"; exit 0 ;;
  hang) sleep 600; exit 0 ;;
esac
exit 1
