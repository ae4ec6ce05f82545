#!/bin/sh
# lintian on the package of this build tree: passes only without errors and
# warnings (information tags are shown, not counted).
#   lintian_test.sh PACKAGE_DIR LINTIAN
set -u
dir=$1
lintian=$2
command -v "$lintian" >/dev/null 2>&1 || { echo "lintian is not installed (.ci/packages, set test)"; exit 1; }
set -- "$dir"/*.deb
[ -f "$1" ] || { echo "no package in $dir"; exit 1; }
# Root is how CI runs; lintian's note about it is no finding.
out=$("$lintian" --fail-on error,warning --info "$@" 2>&1)
rc=$?
printf '%s\n' "$out" | grep -v '^running with root privileges is not recommended!$'
[ "$rc" -eq 0 ] || { echo "lintian failed ($rc)"; exit 1; }
if printf '%s\n' "$out" | grep -q '^[EW]: '; then
  echo "lintian reported errors or warnings"
  exit 1
fi
