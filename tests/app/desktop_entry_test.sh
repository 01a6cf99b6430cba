#!/usr/bin/env bash
# The desktop entry and the icons of the install tree (cmake/install.cmake):
# installed alone, as the component "desktop", from the build folder into
# temporary prefixes, the entry passes desktop-file-validate, its Exec names
# the installed program by its full path (quoted when the path needs it),
# and the icons stand in the freedesktop sizes.
#   desktop_entry_test.sh BUILD-DIR SOURCE-DIR [CMAKE]
set -euo pipefail
build="$1"
source_dir="$2"
cmake="${3:-cmake}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "desktop-file-validate is missing (Debian package desktop-file-utils; scripts/deps.sh installs it)" >&2
  exit 1
fi

check_prefix() {
  local prefix="$1" expected_exec="$2"
  "$cmake" --install "$build" --prefix "$prefix" --component desktop >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "install into $prefix"; return; }
  local entry="$prefix/share/applications/orvu-player.desktop"
  [ -f "$entry" ] || { fail "no $entry"; return; }
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  local exec_line
  exec_line="$(grep '^Exec=' "$entry")"
  [ "$exec_line" = "Exec=$expected_exec" ] || fail "$exec_line, expected Exec=$expected_exec"
  for key in Name GenericName Comment Icon; do
    grep -q "^$key=." "$entry" || fail "no $key"
  done
  grep -qx 'Icon=orvu-player' "$entry" || fail "Icon is not orvu-player"
  grep -qx 'Terminal=false' "$entry" || fail "Terminal is not false"
  grep -qx 'Categories=AudioVideo;Video;Player;TV;' "$entry" || fail "Categories"
  grep -q '^StartupWMClass=.' "$entry" || fail "no StartupWMClass"
  for n in 16 22 24 32 48 64 128 256 512; do
    local icon="$prefix/share/icons/hicolor/${n}x${n}/apps/orvu-player.png"
    if [ ! -f "$icon" ]; then fail "no $icon"; continue; fi
    # A PNG whose header gives n x n (width and height at bytes 16-23).
    local header
    header="$(od -An -tx1 -j0 -N24 "$icon" | tr -d ' \n')"
    [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "$icon is not a PNG"
    local w=$((16#${header:32:8})) h=$((16#${header:40:8}))
    [ "$w" = "$n" ] && [ "$h" = "$n" ] || fail "$icon is ${w}x${h}"
  done
}

check_prefix "$tmp/opt/orvu-player" "$tmp/opt/orvu-player/orvu-player"
# A path with a space is quoted, as desktop entries require.
check_prefix "$tmp/my apps/orvu-player" "\"$tmp/my apps/orvu-player/orvu-player\""

# The entry in the source tree and the one installed agree but for Exec.
diff <(grep -v '^Exec=' "$source_dir/packaging/orvu-player.desktop.in") \
     <(grep -v '^Exec=' "$tmp/opt/orvu-player/share/applications/orvu-player.desktop") ||
  fail "the installed entry differs from packaging/orvu-player.desktop.in"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop entry and icons: all checks passed"
