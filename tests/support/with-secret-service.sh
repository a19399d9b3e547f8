#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked keyring (Secret Service), in a
# throw-away HOME, so tests of the keychain backend never touch the user's own keyring.
# Usage: with-secret-service.sh <command> [args...]
set -u
if [ -z "${KIOSK_PRIVATE_BUS:-}" ]; then
    exec env KIOSK_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
fi
tmp=$(mktemp -d)
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Creates and unlocks the "login" collection without a prompt.
printf '%s' throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
rc=$?
rm -rf "$tmp"
exit $rc
