#!/usr/bin/env bash
# Prints, for each file given, the date taken as exiftool reads it, one line per file:
# "<name><TAB><YYYY:MM:DD HH:MM:SS><TAB><+HH:MM, or local>", or "<name><TAB>none". The date
# is Exif's DateTimeOriginal with OffsetTimeOriginal, else Exif's CreateDate with
# OffsetTimeDigitized, else Apple's CreationDate with its offset, else the movie header's
# CreateDate (UTC); a date of zeros is none.
set -euo pipefail

# date offset: the line's date part; "-" (exiftool's "no such tag") as the offset is local.
dated() {
  if [ "$2" = - ] || [ -z "$2" ]; then printf '%s\tlocal' "$1"; else printf '%s\t%s' "$1" "$2"; fi
}

# One exiftool for all the files (it takes a good half second to start): one line each.
exiftool -T -FileName -EXIF:DateTimeOriginal -EXIF:OffsetTimeOriginal -EXIF:CreateDate \
  -EXIF:OffsetTimeDigitized -Keys:CreationDate -QuickTime:CreateDate "$@" |
while IFS=$'\t' read -r name original originalOffset created createdOffset apple movie; do
  zeros="0000:00:00 00:00:00"
  if [ "$original" != - ] && [ "$original" != "$zeros" ]; then
    line=$(dated "$original" "$originalOffset")
  elif [ "$created" != - ] && [ "$created" != "$zeros" ]; then
    line=$(dated "$created" "$createdOffset")
  elif [ "$apple" != - ]; then
    line=$(dated "${apple:0:19}" "${apple:19}")
  elif [ "$movie" != - ] && [ "$movie" != "$zeros" ]; then
    line=$(dated "$movie" "+00:00")
  else
    line=none
  fi
  printf '%s\t%s\n' "$name" "$line"
done
