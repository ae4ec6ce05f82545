#!/bin/sh
# The package of PACKAGE_DIR installed for real, as root (CI): dpkg -i;
# the autopkgtest's checks of both programs (debian/tests/programs) as root
# and as the user nobody; Alt+F12 and Alt+F11 as root in the browser, which
# must only say that the cheat sources belong to the package; then dpkg -V
# finds no file changed, and dpkg -P leaves nothing behind. A system that
# already knows the package is left alone.
#   system_install.sh PACKAGE_DIR
set -eu
dir=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "system_install: not root, nothing installed"
  exit 0
fi
if [ -n "$(dpkg-query -W -f='${db:Status-Abbrev}' karvello 2>/dev/null | tr -d ' ')" ]; then
  echo "system_install: karvello is known to dpkg already; left alone" >&2
  exit 1
fi
work=$(mktemp -d)
chmod 755 "$work"
socket="kvsys-$$"
export SHELL=/bin/sh # the pane's shell, whatever the caller's environment holds
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  dpkg -P karvello >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

dpkg -i "$dir"/karvello_*.deb
AUTOPKGTEST_TMP="$work/root" && mkdir "$AUTOPKGTEST_TMP" && export AUTOPKGTEST_TMP
sh "$src/debian/tests/programs"
mkdir "$work/nobody" && chown nobody "$work/nobody"
runuser -u nobody -- env AUTOPKGTEST_TMP="$work/nobody" sh "$src/debian/tests/programs"
unset AUTOPKGTEST_TMP
echo "ok: both programs as root and as nobody"

# Alt+F12 and Alt+F11 as root, with an editor that would leave a mark.
printf '#!/bin/sh\necho "$@" >> "%s/ran"\n' "$work" >"$work/editor"
chmod 755 "$work/editor"
note='Die installierten Cheat-Quellen gehören zum Paket: nichts geändert.'
tmux -L "$socket" -f /dev/null new-session -d -s kv -x 80 -y 43 \
  "export TERM=tmux-256color LC_ALL=C.UTF-8 XDG_CONFIG_HOME='$work/xdg' VISUAL='$work/editor'; karvello; sleep 60"
tmux -L "$socket" set -s escape-time 10
row43() { tmux -L "$socket" capture-pane -p -t kv | sed -n 43p; }
wait_row43() {
  i=0
  until row43 | grep -qF "$1"; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "row 43 never showed: $1" >&2; tmux -L "$socket" capture-pane -p -t kv >&2; exit 1; }
    sleep 0.1
  done
}
wait_row43 'Cheat 1 von'
for key in M-F12 M-F11; do
  tmux -L "$socket" send-keys -t kv "$key"
  wait_row43 "$note"
  tmux -L "$socket" send-keys -t kv Down
  wait_row43 'Cheat 2 von'
  tmux -L "$socket" send-keys -t kv Up
  wait_row43 'Cheat 1 von'
done
tmux -L "$socket" send-keys -t kv Escape
tmux -L "$socket" kill-server
[ ! -e "$work/ran" ] || { echo "a maintenance command ran: $(cat "$work/ran")" >&2; exit 1; }
changed=$(dpkg -V karvello)
[ -z "$changed" ] || { echo "dpkg -V karvello:"; echo "$changed"; exit 1; } >&2
echo "ok: Alt+F12 and Alt+F11 as root changed nothing (dpkg -V karvello is empty)"

dpkg -P karvello
for path in /usr/lib/karvello /usr/share/karvello /usr/share/doc/karvello /usr/bin/karvello \
  /usr/bin/vantrel /usr/bin/kvbuild /usr/share/man/man1/karvello.1.gz; do
  [ ! -e "$path" ] || { echo "left behind after dpkg -P: $path" >&2; exit 1; }
done
[ -z "$(dpkg-query -W -f='${db:Status-Abbrev}' karvello 2>/dev/null | tr -d ' ')" ] ||
  { echo "dpkg still knows karvello after the purge" >&2; exit 1; }
echo "ok: dpkg -P karvello left nothing"
