#!/usr/bin/env bash
# ty-convert's memory and speed on a picture far larger than the program's limit, in one run:
#   - a 20000 x 20000 1-bit BMP (50 MB, 400 MB of text), converted to a file: peak resident memory
#     (GNU time's %M, which counts the file's pages the process maps or reads) and time per pixel;
#   - a 2048 x 2048 1-bit BMP of the same kind: its time per pixel, the baseline of the ratio;
#   - the same two pictures as 1-bit grey PNG files (their rows decoded one at a time as they are
#     read from the file): the same figures, the 2048 x 2048 PNG the baseline; the smaller one's text
#     must be the BMP's;
#   - a 20000 x 20000 BMP of run-length compressed 8-bit rows (runs and literals of five colours,
#     30 MB), and a 2048 x 2048 one of the same kind, the baseline of its ratio: the same figures;
#   - (not with --wine) the 20000 x 20000 BMP again: piped in on standard input (kept in a file of no
#     name in the temporary folder and read from there), shrunk x2 both ways, as CSV, its colours
#     listed, and with the PNG in one run of -j 2 (each of the two within the bound: the pair under
#     128 MiB);
#   - a 4000 x 4000 24-bit BMP, bottom-up, converted from its file (read a band at a time) and from
#     standard input with no temporary folder (held whole), and the same pixels as an RGB PNG file (a
#     row at a time): the three texts must be the same bytes; so must the 2048 x 2048 BMP's and PNG's
#     texts shrunk, as CSV and their listings (the names aside), and the 2048 x 2048 BMP's shrunk
#     text from a file and held whole.
# Prints the peaks, the times per pixel and their ratio (large / 2048 x 2048), and whether the texts
# are the same. It asserts nothing but the sameness: the figures depend on the machine.
#
# With --wine, the same for ty-convert.exe (the mingw64 build) under the project's Wine. GNU time's
# peak is then that of the Wine process that is ty-convert.exe, which is what Windows itself counts
# (GetProcessMemoryInfo's PeakWorkingSetSize, printed by bench/win's ty_peak_memory.exe for the
# large pictures as a check). A PNG's rows come from WIC, whose PNG decoder under Wine holds the
# picture whole in its own pixel format (here 1 bit a pixel: 50 MB). Wine's start of a process
# (a tenth of a second or more) is most of the time of a 2048 x 2048 picture: the ratio is also given
# against 24 of them converted in one run, in either mode.
#
#   bench/ty-convert-memory-bench.sh [PATH/TO/ty-convert]
#   bench/ty-convert-memory-bench.sh --wine [PATH/TO/ty-convert.exe]
#
# Environment: RUNS (runs of each conversion, the fastest counts; default 3), KEEP=1 keeps the
# folder; with --wine, TY_WINEPREFIX (default build/wine-tests, the tests' prefix). Needs GNU time
# (Debian's package time) and python3 (scripts/setup.sh installs both).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-3}
wine=0
if [ "${1:-}" = --wine ]; then
  wine=1
  shift
fi
if [ $# -ge 1 ]; then
  tool=$(realpath "$1")
elif [ "$wine" = 1 ]; then
  tool=$root/build/mingw64/bin/ty-convert.exe
  (cd "$root" && cmake --preset mingw64 >/dev/null &&
    cmake --build --preset mingw64 --target ty-convert ty_peak_memory >/dev/null)
else
  tool=$root/build/native/bin/ty-convert
  (cd "$root" && cmake --preset native >/dev/null && cmake --build --preset native --target ty-convert >/dev/null)
fi
[ -f "$tool" ] || { echo "ty-convert-memory-bench: no program at $tool" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "ty-convert-memory-bench: GNU time is missing (Debian: time; scripts/setup.sh)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ty-convert-memory-bench.XXXXXX")
cleanup() {
  if [ "$wine" = 1 ]; then "$root/scripts/wine-session.sh" stop; fi
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
[ "${KEEP:-0}" = 1 ] && echo "ty-convert-memory-bench: files in $work"

# The tool as it is run: the program itself, or ty-convert.exe through Wine's loader (whose process
# becomes the Windows process).
run=("$tool")
if [ "$wine" = 1 ]; then
  export TY_WINEPREFIX=${TY_WINEPREFIX:-$root/build/wine-tests}
  eval "$("$root/scripts/wine-session.sh" start)"
  . "$root/scripts/wine-env.sh"
  export DISPLAY=$TY_WINE_DISPLAY
  # Wine's locale for the programs only: bash's clock and awk read numbers in the C locale.
  run=(env LC_ALL="$LC_ALL" "$ty_wine" "$tool")
  export LC_ALL=C
  peakTool=$(dirname "$tool")/ty_peak_memory.exe
fi
cd "$work"

echo "Making the pictures..."
python3 - <<'PY'
import random, struct

def bmp(name, w, h, bits, row_of):
    row = (w * bits + 31) // 32 * 4
    table = b"\x00\x00\x00\x00\xff\xff\xff\x00" if bits == 1 else b""
    off = 14 + 40 + len(table)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", off + row * h, 0, 0, off))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, row * h, 2835, 2835, len(table) // 4, 0))
        f.write(table)
        for y in range(h):
            f.write(row_of(y, row))

random.seed(26)
noise = bytes(random.getrandbits(8) for _ in range(1 << 16))
def rows(y, n):
    start = (y * 7919) % (len(noise) - n) if n < len(noise) else 0
    return (noise * (n // len(noise) + 1))[start:start + n]

bmp("large.bmp", 20000, 20000, 1, rows)
bmp("small.bmp", 2048, 2048, 1, rows)
colours = [bytes((b, g, r)) for r, g, b in [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)]]
def colour_rows(y, n):
    line = b"".join(colours[(x * 13 + y * 7) // 97 % 5] for x in range(4000))
    return line + b"\x00" * (n - len(line))
bmp("same.bmp", 4000, 4000, 24, colour_rows)

# Run-length rows: runs of 1 to 120 pixels, now and then a literal of 3 to 40, each row ended by an end
# of line; a few dozen such rows, repeated.
def rle_row(w, seed):
    rnd = random.Random(seed)
    out, x = bytearray(), 0
    while x < w:
        n = min(rnd.randint(3, 40), w - x)
        if n >= 3 and rnd.random() < 0.1:
            out += bytes((0, n)) + bytes(rnd.randrange(5) for _ in range(n)) + (b"\0" if n & 1 else b"")
        else:
            n = min(rnd.randint(1, 120), w - x)
            out += bytes((n, rnd.randrange(5)))
        x += n
    return bytes(out + b"\0\0")

def rle_bmp(name, w, h):
    rows = [rle_row(w, i) for i in range(61)]
    size = sum(len(rows[y % 61]) for y in range(h)) + 2
    table = b"".join(c + b"\0" for c in colours)
    off = 14 + 40 + len(table)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", off + size, 0, 0, off))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, size, 2835, 2835, 5, 0))
        f.write(table)
        for y in range(h):
            f.write(rows[y % 61])
        f.write(b"\0\1")

rle_bmp("large-rle.bmp", 20000, 20000)
rle_bmp("small-rle.bmp", 2048, 2048)

def png(name, w, h, depth, colour, row_of):
    def chunk(f, kind, body):
        f.write(struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body)))
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        chunk(f, b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))
        z = zlib.compressobj(1)
        pending = b""
        for y in range(h):
            pending += z.compress(b"\x00" + row_of(y))
            if len(pending) >= 1 << 20:
                chunk(f, b"IDAT", pending)
                pending = b""
        chunk(f, b"IDAT", pending + z.flush())
        chunk(f, b"IEND", b"")

import zlib
# A 1-bit grey PNG row is the BMP's 1-bit row without its padding: the same pixels.
png("large.png", 20000, 20000, 1, 0, lambda y: rows(19999 - y, 2500))  # the BMP is bottom-up
png("small.png", 2048, 2048, 1, 0, lambda y: rows(2047 - y, 256))
def rgb_row(y):
    line = colour_rows(3999 - y, 12000)[:12000]  # the BMP's rows are stored from the bottom
    return b"".join(line[i:i + 3][::-1] for i in range(0, 12000, 3))
png("same.png", 4000, 4000, 8, 2, rgb_row)
PY
printf '[COLORS]\r\nColors_Numb=3\r\nColor[1].Color=0\r\nColor[1].Symbol=#\r\nColor[2].Color=16777215\r\nColor[2].Symbol=.\r\nColor[3].Color=255\r\nColor[3].Symbol=r\r\nColor[4].Color=65280\r\nColor[4].Symbol=g\r\nColor[5].Color=16711680\r\nColor[5].Symbol=b\r\n' >TY.ini

printf '[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=1\r\nVer_Numb=0\r\n' >shrink.ini
cat TY.ini shrink.ini >TY-shrink.ini

# The fastest of RUNS runs converting pictures $2... to $1 (a file, a folder or NUL; - : no -o):
# "seconds peak-KiB". INI names the settings (default TY.ini), OPTS adds options, JOBS is -j (default
# 1); with PIPED=1 the one picture is piped in.
measure() {
  local best= peak=0 target=$1
  shift
  local output=(-o "$target")
  [ "$target" = - ] && output=()
  for _ in $(seq "$runs"); do
    rm -rf out.txt out.csv batch && mkdir batch && sync
    # The time from bash's clock (GNU time's %e counts hundredths: a 2048 x 2048 1-bit BMP takes less).
    local start=$EPOCHREALTIME
    if [ "${PIPED:-0}" = 1 ]; then
      # shellcheck disable=SC2086
      cat "$1" | /usr/bin/time -o time.txt -f '%M' "${run[@]}" -j 1 -s "${INI:-TY.ini}" ${OPTS:-} "${output[@]}" - >/dev/null
    else
      # shellcheck disable=SC2086
      /usr/bin/time -o time.txt -f '%M' "${run[@]}" -j "${JOBS:-1}" -s "${INI:-TY.ini}" ${OPTS:-} "${output[@]}" "$@" >/dev/null
    fi
    local seconds kib
    seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }')
    read -r kib <time.txt
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$best $peak"
}

# 24 copies of each 2048 x 2048 picture, converted in one run: the start of a run (a quarter of a
# second under Wine) shared by 100 million pixels.
for n in $(seq -w 1 24); do
  cp small.bmp "copy$n.bmp"
  cp small.png "copy$n.png"
done

read -r largeSeconds largePeak < <(measure out.txt large.bmp)
read -r smallSeconds smallPeak < <(measure out.txt small.bmp)
read -r copiesSeconds _ < <(measure batch copy*.bmp)
read -r largePngSeconds largePngPeak < <(measure out.txt large.png)
read -r smallPngSeconds smallPngPeak < <(measure out.txt small.png)
read -r copiesPngSeconds _ < <(measure batch copy*.png)
read -r largeRleSeconds largeRlePeak < <(measure out.txt large-rle.bmp)
read -r smallRleSeconds smallRlePeak < <(measure out.txt small-rle.bmp)
nowhere="TMPDIR=$work/no-such-folder"
"${run[@]}" -s TY.ini -o banded.txt same.bmp
env "$nowhere" "${run[@]}" -s TY.ini - <same.bmp >whole.txt
"${run[@]}" -s TY.ini -o png.txt same.png
"${run[@]}" -s TY.ini -o small-bmp.txt small.bmp
"${run[@]}" -s TY.ini -o small-png.txt small.png
same=no
cmp -s banded.txt whole.txt && cmp -s png.txt whole.txt && cmp -s small-bmp.txt small-png.txt && same=yes
for kind in bmp png; do
  "${run[@]}" -s TY-shrink.ini -o "shrunk-$kind.txt" "small.$kind"
  "${run[@]}" -s TY.ini --format csv -o "small-$kind.csv" "small.$kind"
  "${run[@]}" -s TY.ini --list-colors "small.$kind" | sed 1s/^[^:]*// >"listed-$kind.txt"
done
cat small.bmp | env "$nowhere" "${run[@]}" -s TY-shrink.ini - >shrunk-whole.txt
cmp -s shrunk-bmp.txt shrunk-png.txt && cmp -s shrunk-bmp.txt shrunk-whole.txt && cmp -s small-bmp.csv small-png.csv &&
  cmp -s listed-bmp.txt listed-png.txt || same=no

awk -v ls="$largeSeconds" -v lp="$largePeak" -v ss="$smallSeconds" -v sp="$smallPeak" -v same="$same" \
  -v pls="$largePngSeconds" -v plp="$largePngPeak" -v pss="$smallPngSeconds" -v psp="$smallPngPeak" \
  -v cs="$copiesSeconds" -v pcs="$copiesPngSeconds" \
  -v rls="$largeRleSeconds" -v rlp="$largeRlePeak" -v rss="$smallRleSeconds" -v rsp="$smallRlePeak" 'BEGIN {
  lpp = ls / (20000 * 20000) * 1e9; spp = ss / (2048 * 2048) * 1e9; cpp = cs / (24 * 2048 * 2048) * 1e9
  printf "20000 x 20000 1-bit BMP: %.2f s, %.2f ns a pixel, peak %.1f MiB (under 64 MiB: %s)\n", ls, lpp, lp / 1024, lp < 65536 ? "yes" : "NO"
  printf "2048 x 2048 1-bit BMP:   %.4f s, %.2f ns a pixel, peak %.1f MiB\n", ss, spp, sp / 1024
  printf "24 of them in one run:   %.4f s, %.2f ns a pixel\n", cs, cpp
  printf "time per pixel, large / 2048 x 2048: %.2f (/ the 24 in one run: %.2f)\n", lpp / spp, lpp / cpp
  plpp = pls / (20000 * 20000) * 1e9; pspp = pss / (2048 * 2048) * 1e9; pcpp = pcs / (24 * 2048 * 2048) * 1e9
  printf "20000 x 20000 1-bit PNG: %.2f s, %.2f ns a pixel, peak %.1f MiB (under 64 MiB: %s)\n", pls, plpp, plp / 1024, plp < 65536 ? "yes" : "NO"
  printf "2048 x 2048 1-bit PNG:   %.4f s, %.2f ns a pixel, peak %.1f MiB\n", pss, pspp, psp / 1024
  printf "24 of them in one run:   %.4f s, %.2f ns a pixel\n", pcs, pcpp
  printf "time per pixel, large PNG / 2048 x 2048 PNG: %.2f (/ the 24 in one run: %.2f)\n", plpp / pspp, plpp / pcpp
  rlpp = rls / (20000 * 20000) * 1e9; rspp = rss / (2048 * 2048) * 1e9
  printf "20000 x 20000 RLE8 BMP:  %.2f s, %.2f ns a pixel, peak %.1f MiB (under 64 MiB: %s)\n", rls, rlpp, rlp / 1024, rlp < 65536 ? "yes" : "NO"
  printf "2048 x 2048 RLE8 BMP:    %.4f s, %.2f ns a pixel, peak %.1f MiB\n", rss, rspp, rsp / 1024
  printf "time per pixel, large RLE8 / 2048 x 2048 RLE8: %.2f\n", rlpp / rspp
  printf "4000 x 4000 24-bit BMP read in bands and whole, its PNG a row at a time; the 2048 x 2048 BMP\n"
  printf "and PNG, also shrunk, as CSV and listed: the same texts: %s\n", same
}'

# The other ways of reading and writing a large picture, each within the bound.
if [ "$wine" = 0 ]; then
  ln -f large.png pair.png
  read -r pipedSeconds pipedPeak < <(PIPED=1 measure out.txt large.bmp)
  read -r shrunkSeconds shrunkPeak < <(INI=TY-shrink.ini measure out.txt large.bmp)
  read -r csvSeconds csvPeak < <(OPTS="--format csv" measure out.csv large.bmp)
  read -r listSeconds listPeak < <(OPTS=--list-colors measure - large.bmp)
  read -r pairSeconds pairPeak < <(JOBS=2 measure batch large.bmp pair.png)
  awk -v pis="$pipedSeconds" -v pip="$pipedPeak" -v shs="$shrunkSeconds" -v shp="$shrunkPeak" \
    -v cs="$csvSeconds" -v cp="$csvPeak" -v lis="$listSeconds" -v lip="$listPeak" \
    -v prs="$pairSeconds" -v prp="$pairPeak" 'BEGIN {
    printf "20000 x 20000 BMP piped in:   %.2f s, peak %.1f MiB (under 64 MiB: %s)\n", pis, pip / 1024, pip < 65536 ? "yes" : "NO"
    printf "20000 x 20000 BMP shrunk x2:  %.2f s, peak %.1f MiB (under 64 MiB: %s)\n", shs, shp / 1024, shp < 65536 ? "yes" : "NO"
    printf "20000 x 20000 BMP as CSV:     %.2f s, peak %.1f MiB (under 64 MiB: %s)\n", cs, cp / 1024, cp < 65536 ? "yes" : "NO"
    printf "20000 x 20000 BMP listed:     %.2f s, peak %.1f MiB (under 64 MiB: %s)\n", lis, lip / 1024, lip < 65536 ? "yes" : "NO"
    printf "20000 x 20000 BMP and PNG, -j 2: %.2f s, peak %.1f MiB (under 2 x 64 MiB: %s)\n", prs, prp / 1024, prp < 131072 ? "yes" : "NO"
  }'
fi

# ty-convert.exe puts a file in place only once Windows has it on the disk (FlushFileBuffers), which
# takes much of the large pictures' time; converted to NUL, nothing is written. And the peak as
# Windows counts it.
if [ "$wine" = 1 ]; then
  read -r nulLarge _ < <(measure NUL large.bmp)
  read -r nulLargePng _ < <(measure NUL large.png)
  echo "20000 x 20000 pictures to NUL (no file): BMP $nulLarge s, PNG $nulLargePng s"
  if [ -f "$peakTool" ]; then
    for picture in large.bmp large.png; do
      env LC_ALL=ru_RU.UTF-8 "$ty_wine" "$peakTool" "$tool" -s TY.ini -o out.txt "$picture" 2>peak.txt
      echo "$picture, GetProcessMemoryInfo's $(cat peak.txt)"
    done
  fi
fi
[ "$same" = yes ]
