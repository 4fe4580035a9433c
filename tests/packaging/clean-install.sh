#!/usr/bin/env bash
# clean-install.sh <out-dir> <version> <application-id> <project.wlt> <apt-cache-dir>
#
# Installs the built .deb into a fresh Debian 12 system made by mmdebstrap (no containers
# needed) and, inside it, as an ordinary user: runs orvantis-burn --version, burns a
# watermark project into a small clip, and starts the installed studio under Xvfb with a
# video on its command line until its window shows and the video is in the library. Then
# removes the package and checks that the user's library is exactly as it was.
#
# The Debian packages it fetches (about 300 MB from deb.debian.org) are kept in
# <apt-cache-dir> for the next run.
set -euo pipefail

out=$1
version=$2
id=$3
project=$4
cache=$5

debs=("$out"/orvantis_*.deb)
if [[ ! -f ${debs[0]} ]]; then
    echo "FAIL: no .deb in $out (package_build makes it)" >&2
    exit 1
fi
if ! command -v mmdebstrap >/dev/null; then
    echo "SKIP: mmdebstrap is not installed (scripts/setup --tests installs it)"
    exit 77
fi
mkdir -p "$cache"

# What runs inside the fresh system, as root.
inside=$(mktemp "${TMPDIR:-/tmp}/orvantis-inside.XXXXXX")
trap 'rm -f "$inside"' EXIT
cat >"$inside" <<'INSIDE'
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

step "the programs answer"
[ "$(orvantis-burn --version)" = "orvantis-burn $VERSION" ] || fail "orvantis-burn --version: $(orvantis-burn --version 2>&1)"
[ "$(Orvantis --version)" = "Orvantis $VERSION" ] || fail "Orvantis --version: $(Orvantis --version 2>&1)"
[ "$(WebCam --version)" = "WebCam $VERSION" ] || fail "WebCam --version"
for page in Orvantis WebCam orvantis-burn; do
    [ -f /usr/share/man/man1/$page.1.gz ] || fail "no manual page for $page"
done
for file in /usr/share/applications/$ID.desktop /usr/share/metainfo/$ID.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/$ID.svg /usr/share/icons/hicolor/48x48/apps/$ID.png; do
    [ -f $file ] || fail "$file is missing"
done

useradd --create-home --shell /bin/sh ann
mkdir -p -m 1777 /tmp/.X11-unix
cp /tmp/design.wlt /home/ann/design.wlt
chown ann: /home/ann/design.wlt

step "orvantis-burn burns a project into a clip"
runuser -u ann -- sh -eu -c '
    cd "$HOME"
    ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 -t 2 \
        -c:v mpeg4 -q:v 2 -c:a mp2 clip.avi
    orvantis-burn --project design.wlt --out done clip.avi
    # The project puts an opaque red block in the middle of the frame.
    ffmpeg -v error -ss 1 -i done/clip.avi -vf crop=2:2:159:119 -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
        od -An -tu1 -w3 -N3 > centre
'
set -- $(cat /home/ann/centre)
[ "$1" -gt 180 ] && [ "$2" -lt 80 ] && [ "$3" -lt 80 ] || fail "no watermark in the middle of the burnt clip: RGB $*"

step "the installed studio starts and imports the video on its command line"
# An ffmpeg in the studio's tool folder is the one it starts.
tools=/usr/libexec/orvantis/watermarkimage
printf '#!/bin/sh\necho "$*" >> /tmp/private-ffmpeg.log\nexec /usr/bin/ffmpeg "$@"\n' > $tools/ffmpeg
chmod 755 $tools/ffmpeg
install -m 666 /dev/null /tmp/private-ffmpeg.log
runuser -u ann -- sh -eu -c '
    cd "$HOME"
    # A display of its own: the host shares its abstract X sockets with this system, so the
    # first free number is found by the server itself.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>display 2>xvfb.log &
    xvfb=$!
    for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done
    [ -s display ] || { echo "FAIL: Xvfb did not start" >&2; cat xvfb.log >&2; exit 1; }
    export DISPLAY=:$(cat display)
    # Any port for the webcam link: a studio on the host may hold the usual one.
    ORVANTIS_WEBCAM_PORT=0 Orvantis clip.avi >studio.log 2>&1 &
    studio=$!
    # Whatever happens below, nothing of ours may outlive this shell: mmdebstrap waits for
    # every process in the system it built.
    trap "kill $studio $xvfb 2>/dev/null || true" EXIT
    # Qt names a hidden 1x1 leader window after the program too, so look at each top-level
    # window of that name rather than the first one xwininfo -name finds.
    shown=
    for i in $(seq 120); do
        for w in $(xwininfo -root -children 2>/dev/null | awk "/\"Orvantis\":/ {print \$1}"); do
            if xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; then shown=yes; fi
        done
        if [ -n "$shown" ]; then break; fi
        kill -0 $studio 2>/dev/null || break
        sleep 0.5
    done
    [ -n "$shown" ] || { echo "FAIL: the studio window never showed" >&2; cat studio.log >&2; exit 1; }
    library=$HOME/.local/share/Orvantis/Orvantis.xml
    for i in $(seq 120); do
        grep -q "Import/Untitled/clip.avi" "$library" 2>/dev/null && break
        sleep 0.5
    done
    grep -q "Import/Untitled/clip.avi" "$library" || { echo "FAIL: clip.avi was not imported" >&2; cat studio.log >&2; exit 1; }
    kill $studio $xvfb
    wait $studio $xvfb 2>/dev/null || true
    trap - EXIT
'
echo "the window showed and the clip is in the library"
[ -s /tmp/private-ffmpeg.log ] || fail "the studio did not start the ffmpeg of $tools"
rm $tools/ffmpeg

step "removing the package keeps the library"
cd /home/ann
find .local/share/Orvantis $(ls -d .config 2>/dev/null) -type f -print0 | sort -z | xargs -0 sha256sum > /tmp/before
[ -s /tmp/before ] || fail "the studio left no library"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvantis >/dev/null
! dpkg -s orvantis >/dev/null 2>&1 || fail "orvantis is still installed"
[ ! -e /usr/bin/Orvantis ] && [ ! -e /usr/libexec/orvantis ] || fail "the package left files behind"
sha256sum --quiet -c /tmp/before || fail "the library changed when the package went"
echo "library kept: $(wc -l < /tmp/before) files"
INSIDE

started=$(date +%s)
mmdebstrap --variant=apt --include=passwd,xvfb,xauth,x11-utils \
    --skip=essential/unlink \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
    --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
    --customize-hook="copy-in '${debs[0]}' '$project' /tmp" \
    --customize-hook="copy-in '$inside' /tmp" \
    --customize-hook='chroot "$1" sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/orvantis_*.deb >/dev/null"' \
    --customize-hook="sync-out /var/cache/apt/archives '$cache'" \
    --customize-hook="chroot \"\$1\" env VERSION='$version' ID='$id' sh /tmp/$(basename "$inside")" \
    bookworm /dev/null \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
echo "clean install checked in $(($(date +%s) - started)) s"
