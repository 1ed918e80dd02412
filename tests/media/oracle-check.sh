#!/usr/bin/env bash
# Checks that dates.tsv, the table the date reader's tests compare with, is what exiftool
# reads in the committed media files today: the table is exiftool's, not ours.
set -euo pipefail
cd "$(dirname "$0")"
command -v exiftool >/dev/null || { echo "exiftool is missing (libimage-exiftool-perl)"; exit 77; }
diff -u dates.tsv <(bash exiftool-dates.sh files/*)
echo "dates.tsv is exiftool's reading of $(wc -l < dates.tsv) files"
