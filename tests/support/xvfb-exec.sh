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
# The server gets ten seconds to end on SIGTERM, then SIGKILL. Its log goes to standard error
# when the command failed or did not end, or the server did not end on SIGTERM.
finish() {
  if [ -n "$server" ] && kill "$server" 2> /dev/null; then
    tries=100
    while [ "$tries" -gt 0 ] && kill -0 "$server" 2> /dev/null; do
      sleep 0.1
      tries=$((tries - 1))
    done
    if kill -0 "$server" 2> /dev/null; then
      echo "xvfb-exec.sh: Xvfb did not end on SIGTERM" >&2
      kill -9 "$server" 2> /dev/null
      failed=1
    fi
    wait "$server" 2> /dev/null
  fi
  if [ "${status:-1}" -ne 0 ] || [ -n "$failed" ]; then
    [ -f "$dir/log" ] && sed 's/^/Xvfb: /' "$dir/log" >&2
  fi
  rm -rf "$dir"
}
status=
failed=
trap 'finish; exit 143' TERM INT HUP
mkfifo "$dir/display" || exit 1
# No reset when the last client leaves: nothing here needs one, and the server stays as it was.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$geometry" 3> "$dir/display" > "$dir/log" 2>&1 &
server=$!
number=
read -r number < "$dir/display"
if [ -z "$number" ]; then
  echo "xvfb-exec.sh: Xvfb did not start" >&2
  status=1
  finish
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
finish
exit "$status"
