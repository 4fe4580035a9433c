#!/bin/sh
# Runs a test program on a private session bus: first the function named second with no
# keyring on the bus, then the whole program with a fresh gnome-keyring unlocked by a
# throwaway password (the recipe CI runs). Its keyrings live in a folder of their own, named
# to the test in KEYRING_HOME, and go with it.
# Usage: withkeyring.sh TEST-PROGRAM FUNCTION-WITHOUT-KEYRING
set -eu
exec dbus-run-session -- sh -s "$1" "$2" <<'SCRIPT'
set -eu
"$1" "$2"
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
printf ci-pass | HOME=$keyring_home gnome-keyring-daemon --unlock --components=secrets >/dev/null
KEYRING_HOME=$keyring_home ORVANTIS_EXPECT_KEYRING=1 "$1"
SCRIPT
