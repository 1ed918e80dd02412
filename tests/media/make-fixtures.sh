#!/usr/bin/env bash
# Makes the media files the date readers are tested on, with Debian's own tools: tiny images
# by ImageMagick (/usr/bin/convert) and heif-enc (libheif-examples), movies by ffmpeg, each
# date written by exiftool (libimage-exiftool-perl) or ffmpeg; then writes dates.tsv, the date
# exiftool reads in each (exiftool-dates.sh). The files are committed, so the tests need only
# exiftool; run this again (from any folder) after changing it, and commit what it makes.
set -euo pipefail
cd "$(dirname "$0")"
out=files
rm -rf "$out" && mkdir -p "$out"
tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
et() { exiftool -q -overwrite_original "$@"; }
/usr/bin/convert -size 8x8 xc:'#3060a0' "$tmp/base.png"

# JPEG: the date and its offset; only CreateDate; no date at all; a date of zeros.
/usr/bin/convert "$tmp/base.png" -strip "$out/photo.jpg"
et -DateTimeOriginal="2019:07:04 12:34:56" -OffsetTimeOriginal="+02:00" \
   -CreateDate="2018:01:01 00:00:00" "$out/photo.jpg"
/usr/bin/convert "$tmp/base.png" -strip "$out/created-only.jpg"
et -CreateDate="2020:02:29 23:59:59" -OffsetTimeDigitized="-05:30" "$out/created-only.jpg"
/usr/bin/convert "$tmp/base.png" -strip "$out/no-date.jpg"
/usr/bin/convert "$tmp/base.png" -strip "$out/zero-date.jpg"
et -DateTimeOriginal#="0000:00:00 00:00:00" "$out/zero-date.jpg"

# TIFF in both byte orders; the raw files' headers (Olympus "IIRO", Panasonic "IIU\0") on a
# TIFF written first.
/usr/bin/convert "$tmp/base.png" -strip -define tiff:endian=lsb "$out/photo-intel.tif"
et -DateTimeOriginal="1601:01:01 00:00:00" "$out/photo-intel.tif"
/usr/bin/convert "$tmp/base.png" -strip -define tiff:endian=msb "$out/photo-motorola.tif"
et -DateTimeOriginal="9999:12:31 23:59:59" -OffsetTimeOriginal="-11:00" "$out/photo-motorola.tif"
cp "$out/photo-intel.tif" "$out/raw.orf"
et -DateTimeOriginal="2017:03:04 05:06:07" "$out/raw.orf"
printf 'RO' | dd of="$out/raw.orf" bs=1 seek=2 conv=notrunc status=none
cp "$out/photo-intel.tif" "$out/raw.rw2"
et -DateTimeOriginal="2016:08:09 10:11:12" "$out/raw.rw2"
printf 'U\0' | dd of="$out/raw.rw2" bs=1 seek=2 conv=notrunc status=none

# PNG (eXIf) and WebP (EXIF chunk).
/usr/bin/convert "$tmp/base.png" -strip "$out/photo.png"
et -DateTimeOriginal="2015:05:06 07:08:09" -OffsetTimeOriginal="+05:45" "$out/photo.png"
/usr/bin/convert "$tmp/base.png" -strip "$out/photo.webp"
et -DateTimeOriginal="2014:12:31 23:00:00" "$out/photo.webp"

# HEIC and AVIF: the Exif item. (AVIF is 4:2:2: the AV1 encoder of Debian 12 stops on
# 4:2:0 pictures this small.)
heif-enc -q 10 -o "$out/photo.heic" "$tmp/base.png" >/dev/null
et -DateTimeOriginal="2022:10:11 12:13:14" -OffsetTimeOriginal="+09:00" "$out/photo.heic"
# libheif's own Exif item: heif-enc carries a JPEG's Exif over.
/usr/bin/convert "$tmp/base.png" -strip "$tmp/dated.jpg"
et -DateTimeOriginal="2010:10:10 10:10:10" -OffsetTimeOriginal="-03:00" "$tmp/dated.jpg"
heif-enc -q 10 -o "$out/libheif.heic" "$tmp/dated.jpg" >/dev/null
heif-enc -A -q 10 -p chroma=422 -o "$out/photo.avif" "$tmp/base.png" >/dev/null
et -DateTimeOriginal="2023:01:02 03:04:05" "$out/photo.avif"

# Movies: the header's creation time in MP4 (its header after the movie data, and before it),
# 3GP and MOV; Apple's creation date with its offset; no date (zero).
movie() { # movie <file> <ffmpeg options...>
  local file=$1; shift
  ffmpeg -loglevel error -y -f lavfi -i color=c=blue:s=16x16:r=1:d=1 -c:v mpeg4 "$@" "$file"
}
movie "$out/movie.mp4" -metadata creation_time=2020-05-06T07:08:09Z
movie "$out/movie.3gp" -metadata creation_time=2012-06-07T08:09:10Z
movie "$out/movie-faststart.mp4" -movflags +faststart -metadata creation_time=2011-01-01T00:00:00Z
movie "$out/movie.mov" -metadata creation_time=1999-12-31T23:59:59Z
movie "$out/apple.mov" -metadata creation_time=2021-02-03T09:00:00Z
et -Keys:CreationDate="2021:02:03 04:05:06+01:00" "$out/apple.mov"
movie "$out/no-date.mp4" -fflags +bitexact -map_metadata -1

bash exiftool-dates.sh "$out"/* > dates.tsv
cat dates.tsv
