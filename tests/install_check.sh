#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a packager and a player get: every
# file in its place, the menu entry and metainfo valid, and the installed game running from
# another folder with its data found and the player's files kept per user.
#   install_check.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d /tmp/grandulo-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null

for file in bin/grandulo \
    share/applications/org.grandulo.Grandulo.desktop \
    share/metainfo/org.grandulo.Grandulo.metainfo.xml \
    share/man/man6/grandulo.6.gz \
    share/doc/grandulo/copyright share/doc/grandulo/changelog.gz \
    share/grandulo/data/tekidata.csv share/grandulo/data/boltdata.csv \
    share/grandulo/data/baku.dat share/grandulo/data/map1-1.csv share/grandulo/data/map6-3.csv \
    share/grandulo/media/title.png share/grandulo/media/icon.png \
    share/grandulo/sound/bell03.wav share/grandulo/music/tw022.mp3 \
    share/grandulo/screenshots/title.png share/grandulo/screenshots/stage1.png \
    share/grandulo/screenshots/boss.png; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/grandulo" ] || fail "bin/grandulo is not executable"

# PNG icons of each size: the width and height fields of the header.
for n in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${n}x${n}/apps/grandulo.png
  [ -f "$icon" ] || fail "no ${n}x${n} icon"
  size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$size" = "${n}x${n}" ] || fail "the ${n}x${n} icon is $size"
done

desktop-file-validate "$prefix/share/applications/org.grandulo.Grandulo.desktop" \
  || fail "desktop file does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.grandulo.Grandulo.metainfo.xml" \
  > "$scratch/appstream.txt" || { cat "$scratch/appstream.txt" >&2; fail "metainfo does not validate"; }
gzip -dc "$prefix/share/man/man6/grandulo.6.gz" | grep -q "^\.TH GRANDULO 6 .*grandulo [0-9]" \
  || fail "man page has no title with the version"

# The installed game, started from elsewhere: data from the prefix, files per user.
mkdir -p "$scratch/elsewhere"
cd "$scratch/elsewhere"
printf '0*20\n10\n0*300\n' > pad.txt
XDG_DATA_HOME=$scratch/home "$prefix/bin/grandulo" --headless --frames 300 --pad pad.txt \
  > out.txt 2> err.txt || { cat err.txt >&2; fail "the installed game failed"; }
grep -q '"scene":2' out.txt || { cat out.txt err.txt >&2; fail "the installed game did not reach play"; }
[ -f "$scratch/home/grandulo/save/keycon.dat" ] || fail "no key file in the per-user folder"
[ -f "$scratch/home/grandulo/save/save.dat" ] || fail "no save file in the per-user folder"
[ ! -e "$prefix/share/grandulo/save" ] || fail "the installed data folder got a save folder"
echo "install check: ok"
