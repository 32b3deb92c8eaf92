#!/usr/bin/env bash
# Packs the demo e-book, every file of examples/ebook, into OUT: a copy of the stub PROGRAM
# with the demo's title and branding. The demo and the stub's tests both pack it through here,
# so they pack the same book.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 SIEVOMAR_PACK PROGRAM OUT" >&2
  exit 2
fi
book="$(cd "$(dirname "$0")/../examples/ebook" && pwd)"
exec "$1" --program "$2" --title 'A Small Book of Tea' --reseller 100217 --advert-mode 0 \
  --show-section-c --cbid kettlelane --turbo 4021 --brand-name 'Kettle Lane Books' \
  --brand-link https://kettlelane.example.org/ -- "$3" "$book"/*
