#!/bin/sh
# lintian as a Debian maintainer runs it, on the .changes of the package
# build in PACKAGE_DIR (the source package and every binary): passes only
# without errors and warnings. Pedantic and information tags are shown, not
# counted; those that stay are overridden with their reasons in debian/.
#   lintian_changes.sh PACKAGE_DIR
set -u
dir=$1
command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed (.ci/packages, set package)"; exit 1; }
set -- "$dir"/*.changes
[ -f "$1" ] || { echo "no .changes in $dir (make package)"; exit 1; }
# Root is how CI runs; lintian's note about it is no finding.
out=$(lintian --fail-on error,warning --pedantic --display-experimental "$@" 2>&1)
rc=$?
printf '%s\n' "$out" | grep -v '^running with root privileges is not recommended!$'
[ "$rc" -eq 0 ] || { echo "lintian failed ($rc)"; exit 1; }
if printf '%s\n' "$out" | grep -q '^[EW]: '; then
  echo "lintian reported errors or warnings"
  exit 1
fi
echo "lintian: no error, no warning on $*"
