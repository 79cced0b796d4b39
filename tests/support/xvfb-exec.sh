#!/bin/sh
# xvfb-exec.sh GEOMETRY COMMAND [ARGUMENT...]: runs COMMAND on an X server of its own (Xvfb, one
# screen of GEOMETRY, e.g. 1024x768x24), with DISPLAY set, and ends the server after it; exits
# with COMMAND's status.
#
# The server picks its display number itself, as it takes it. xvfb-run -a picks the number first
# and starts its server after: a server started in between (another test's) can take the number's
# socket, and the command then talks to that server and is refused.
set -u
geometry=$1
shift
dir=$(mktemp -d) || exit 1
server=
finish() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
  rm -rf "$dir"
}
trap 'finish; exit 143' TERM INT HUP
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$geometry" 3> "$dir/display" > "$dir/log" 2>&1 &
server=$!
number=
read -r number < "$dir/display"
if [ -z "$number" ]; then
  cat "$dir/log" >&2
  echo "xvfb-exec.sh: Xvfb did not start" >&2
  finish
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
finish
exit "$status"
