#!/usr/bin/env bash
# check-metadata.sh <source-dir> <build-dir> <version> <application-id>
#
# What the desktop, a software centre and a reader of the manual learn about the installed
# programs: the desktop entries and the AppStream entry pass their validators, every place
# that states the version states the same one, each program answers --help and --version
# without a display, the manual pages render cleanly and describe every option --help
# lists, and `cmake --install` puts each file where the desktop looks for it.
set -uo pipefail

source_dir=$1
build=$2
version=$3
id=$4

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# desktop-file-validate exits 0 on some errors: any output at all is a failure.
for entry in "$build/dist/$id.desktop" "$build/dist/$id.WebCam.desktop"; do
    said=$(desktop-file-validate "$entry" 2>&1)
    [[ -z $said ]] || fail "desktop-file-validate $(basename "$entry"):"$'\n'"$said"
done

if ! said=$(appstreamcli validate --no-net --no-color "$build/dist/$id.metainfo.xml" 2>&1); then
    fail "appstreamcli validate:"$'\n'"$said"
fi

# Each screenshot the AppStream entry names is committed where its address points.
for shot in $(grep -o '@ORVANTIS_SCREENSHOTS@/[^<]*' "$source_dir/dist/orvantis.metainfo.xml.in"); do
    [[ -f $source_dir/dist/screenshots/${shot#*/} ]] || fail "dist/screenshots/${shot#*/} is missing"
done

# One version everywhere: the build, the package, the newest AppStream release and the
# manual pages.
changelog=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[[ ${changelog%%-*} == "$version" ]] || fail "debian/changelog says $changelog, the build $version"
release=$(grep -o -m1 '<release version="[^"]*"' "$source_dir/dist/orvantis.metainfo.xml.in" | cut -d'"' -f2)
[[ $release == "$version" ]] || fail "the newest AppStream release is $release, the build $version"

declare -A pages=(
    [Orvantis]="$source_dir/dist/Orvantis.1"
    [WebCam]="$source_dir/dist/WebCam.1"
    [orvantis-burn]="$source_dir/tools/burn/orvantis-burn.1"
)
for program in Orvantis WebCam orvantis-burn; do
    page=${pages[$program]}
    grep -q "^\.TH .* \"Orvantis $version\"" "$page" || fail "$(basename "$page") is not for Orvantis $version"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$(basename "$page") does not render cleanly:"$'\n'"$warnings"

    # A terminal without a display still gets the answers.
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/bin/$program" --help 2>&1)
    status=$?
    ((status == 0)) || fail "$program --help exits with $status"
    [[ $help =~ ^Usage:\ ([^ ]*/)?$program\  ]] || fail "$program --help does not start with its usage:"$'\n'"$help"
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/bin/$program" --version 2>&1)
    [[ $said == "$program $version" ]] || fail "$program --version says \"$said\""

    # Qt adds --help-all to some programs by itself; it is Qt's to describe.
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        [[ $option == --help-all ]] && continue
        grep -qF -- "${option//-/\\-}" "$page" || fail "$(basename "$page") does not describe $option"
    done
done

# Where `cmake --install` puts things, and nothing else in bin/ (it may hold no folders).
stage=$(mktemp -d "${TMPDIR:-/tmp}/orvantis-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
if ! said=$(DESTDIR=$stage cmake --install "$build" --prefix /usr 2>&1); then
    fail "cmake --install failed:"$'\n'"$said"
fi
for file in usr/bin/Orvantis usr/bin/WebCam usr/bin/orvantis-burn \
    "usr/share/applications/$id.desktop" "usr/share/applications/$id.WebCam.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "usr/share/icons/hicolor/48x48/apps/$id.png" "usr/share/icons/hicolor/128x128/apps/$id.png" \
    "usr/share/icons/hicolor/256x256/apps/$id.png" \
    usr/share/man/man1/Orvantis.1 usr/share/man/man1/WebCam.1 usr/share/man/man1/orvantis-burn.1; do
    [[ -f $stage/$file ]] || fail "cmake --install does not install /$file"
done
[[ -d $stage/usr/libexec/orvantis/watermarkimage ]] || fail "no tool folder in /usr/libexec/orvantis"
extra=$(find "$stage/usr/bin" -mindepth 1 ! -name Orvantis ! -name WebCam ! -name orvantis-burn)
[[ -z $extra ]] || fail "more than the three programs in bin/:"$'\n'"$extra"

if ((failures > 0)); then
    echo "$failures problem(s)" >&2
    exit 1
fi
echo "packaging metadata: all checks passed"
