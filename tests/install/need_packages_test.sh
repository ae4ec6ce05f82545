#!/bin/sh
# .ci/need-packages as a user who is not root: the packages of the named
# sets that are missing, in one apt-get line, and a failure; nothing missing
# passes. Run as root, the check runs as nobody, so nothing is installed.
set -u
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cat > "$dir/packages" <<'LIST'
# a comment line, then packages and their sets
coreutils          run
kv-no-such-package test
kv-also-missing    test other
kv-not-asked-for   other
LIST
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}
fail() { echo "FAIL: $*"; exit 1; }

out=$(as_user sh "$script" --list "$dir/packages" run 2>&1) || fail "run: $out"

out=$(as_user sh "$script" --list "$dir/packages" run test 2>&1) && fail "missing packages passed"
echo "$out"
echo "$out" | grep -qx "  apt-get install kv-no-such-package kv-also-missing" ||
  fail "no single apt-get line for the missing packages"
[ "$(echo "$out" | grep -c "apt-get install")" -eq 1 ] || fail "more than one apt-get line"
echo "$out" | grep -q "kv-not-asked-for" && fail "a package of a set not asked for"
exit 0
