#!/usr/bin/env bash
# Makes docs/listing-page.png, the picture of a listing page in the README: a small sample
# tree copied onto a 20 MB FAT16 image with mtools, surveyed headless with --png.
set -euo pipefail
cd "$(dirname "$0")/.."
./run --version >/dev/null
tree=$(mktemp -d)
pictures=$(mktemp -d)
trap 'rm -rf "$tree" "$pictures"' EXIT

file() { mkdir -p "$tree/$(dirname "$1")"; head -c "$2" /dev/zero >"$tree/$1"; }
file COMMAND.COM 54645
file AUTOEXEC.BAT 412
file CONFIG.SYS 260
for f in EDIT.COM FORMAT.COM MEM.EXE XCOPY.EXE HELP.HLP README.TXT; do file "DOS/$f" 24000; done
for d in BIN SRC LIB INCLUDE; do mkdir -p "$tree/BORLANDC/$d"; done
file BORLANDC/BIN/BCC.EXE 350000
file BORLANDC/LIB/CS.LIB 180000
file BORLANDC/INCLUDE/STDIO.INC 9000
for n in 1 2 3; do file "BORLANDC/SRC/DEMO$n.BAS" $((n * 3000)); file "BORLANDC/SRC/DEMO$n.OBJ" 2100; done
for d in DOOM KEEN PRINCE SIMCITY TETRIS; do file "GAMES/$d/$d.EXE" 120000; file "GAMES/$d/$d.DAT" 400000; done
file GAMES/SIMCITY/CITIES/HOME.CTY 30000
for d in LETTERS REPORTS BUDGET; do file "WORK/$d/NOTES.DOC" 8000; file "WORK/$d/OLD.BAK" 7000; done
file WORK/BUDGET/1993.WK1 16000
file WORK/BUDGET/1994.WK1 18000
for d in PCX GIF; do file "PICTURES/$d/LOGO.$d" 64000; done
for d in PKZIP ARJ LHA NORTON; do file "UTILS/$d/$d.EXE" 42000; done
file UTILS/PKZIP/BACKUP.ZIP 900000
for d in TEMP WINDOWS WINDOWS/SYSTEM WINDOWS/FONTS DRIVERS MOUSE NET NET/MAIL NET/NEWS PROJECTS \
         PROJECTS/ALPHA PROJECTS/BETA PROJECTS/BETA/DOCS; do
  mkdir -p "$tree/$d"
done
file WINDOWS/WIN.COM 44000
file WINDOWS/FONTS/COURIER.FNT 23000
file MOUSE/MOUSE.DRV 12000

image="$pictures/sample.img"
mkfs.fat -C -F 16 -n SAMPLE "$image" 20480 >/dev/null
MTOOLS_SKIP_CHECK=1 mcopy -s -i "$image" "$tree"/* ::/
build/dev/dirsurvey --headless --keys q --png "$pictures" "$image"
cp "$pictures/snap-001.png" docs/listing-page.png
echo "docs/listing-page.png"
