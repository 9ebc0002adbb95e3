# Sourced by the test scripts: starts one private X server for the whole
# test run and waits until it takes connections, so no window test races a
# server that is still starting, or another run's server on the same number.
# The server picks a free display number itself (-displayfd) and names it
# only once it is ready. It goes when the calling script ends. It never
# resets: by default an X server resets when its last client goes, and a
# window test that connects during that reset is turned away.
start_test_x_server() {
  local dir
  dir=$(mktemp -d)
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
  test_x_server=$!
  trap 'kill "$test_x_server" 2>/dev/null || true; wait "$test_x_server" 2>/dev/null || true' EXIT
  local number=""
  read -r -t 60 number <"$dir/display" || true
  if [ -z "$number" ]; then
    echo "test X server did not start:" >&2
    cat "$dir/log" >&2
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
  export DISPLAY=":$number"
  unset XAUTHORITY WAYLAND_DISPLAY
}
