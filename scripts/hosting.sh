# What scripts/serve and bench/loadgen/quick_run.sh share: scripts/serve's command line, and the
# engine that starts a game per connection, watched and stopped. Sourced after lib.sh, not run.

# serve_options "$@": reads scripts/serve's options into PORT, IDLE_TIMEOUT, MAX_LINE, MAX_GAMES
# and RUN_TIME, and with --web (WEB=true, which the caller sets first, as it sets the defaults)
# MAX_PER_ADDRESS and ORIGINS; --help prints the caller's usage (its header lines 2 to
# USAGE_LINES) and a wrong option ends the run with status 64.
serve_options() {
  while [ $# -gt 0 ]; do
    case $1 in
      --web) ;; # read by the caller before the defaults
      --port) [ $# -ge 2 ] || serve_wrong "--port needs a value"
        PORT=$(serve_number --port "$2" 1 65535); shift ;;
      --port=*) PORT=$(serve_number --port "${1#*=}" 1 65535) ;;
      --idle-timeout) [ $# -ge 2 ] || serve_wrong "--idle-timeout needs a value"
        IDLE_TIMEOUT=$(serve_number --idle-timeout "$2" 1 86400); shift ;;
      --max-line) [ $# -ge 2 ] || serve_wrong "--max-line needs a value"
        MAX_LINE=$(serve_number --max-line "$2" 1 1048576); shift ;;
      --max-games) [ $# -ge 2 ] || serve_wrong "--max-games needs a value"
        MAX_GAMES=$(serve_number --max-games "$2" 1 100000); shift ;;
      --run-time) [ $# -ge 2 ] || serve_wrong "--run-time needs a value"
        RUN_TIME=$(serve_number --run-time "$2" 1 604800); shift ;;
      --max-per-address) $WEB && [ $# -ge 2 ] || serve_wrong "--max-per-address needs --web and a value"
        MAX_PER_ADDRESS=$(serve_number --max-per-address "$2" 1 100000); shift ;;
      --origin) $WEB && [ $# -ge 2 ] || serve_wrong "--origin needs --web and a value"
        ORIGINS+=(--origin "$2"); shift ;;
      -h | --help) sed -n "2,${USAGE_LINES}s/^# \{0,1\}//p" "$0"; exit 0 ;;
      *) serve_wrong "unknown argument '$1'" ;;
    esac
    shift
  done
}
serve_wrong() {
  echo "serve: $1 (see scripts/serve --help)" >&2
  exit 64
}
# serve_number OPTION VALUE MIN MAX: VALUE, checked to be a whole number in [MIN, MAX].
serve_number() {
  [[ $2 =~ ^[0-9]{1,9}$ ]] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] ||
    serve_wrong "$1 wants a whole number from $3 to $4, not '$2'"
  echo "$2"
}

# serve_engine ENGINE WHAT CPU_SECONDS: runs the started ENGINE until it stops or the server is
# told to: a second after it starts, a server that could not listen says so; then its games are
# watched for their run time and CPU time, and Ctrl-C or SIGTERM ends the engine and every game
# it started.
serve_engine() {
  local what=$2
  SERVED_ENGINE=$1
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"; exit 0' INT TERM
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"' EXIT
  sleep 0.2
  if ! kill -0 "$SERVED_ENGINE" 2>/dev/null; then
    wait "$SERVED_ENGINE" || true
    echo "serve: $what could not listen on 127.0.0.1:$PORT" >&2
    exit 1
  fi
  echo "$SERVE_BANNER; Ctrl-C stops it" >&2
  watch_games "$SERVED_ENGINE" "$RUN_TIME" "$3"
  wait "$SERVED_ENGINE" || { echo "serve: $what stopped" >&2; exit 1; }
}

# engine_games ENGINE: the processes the engine started, one per line. Every thread of the
# engine may have forked some: each lists its own.
engine_games() {
  cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true
}

# stop_engine ENGINE: ends the engine and every game it started; the engine leaves its games
# running when it ends. It is held still first, so that it starts no game between the listing
# and its end. Only the shell that started the engine can wait for it.
stop_engine() {
  local pids
  kill -STOP "$1" 2>/dev/null || return 0
  pids=$(engine_games "$1")
  kill "$1" 2>/dev/null || true
  kill -CONT "$1" 2>/dev/null || true
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# games_over_limits ENGINE RUN_SECONDS CPU_SECONDS: the engine's games that have run longer than
# RUN_SECONDS, or used more than CPU_SECONDS of processor time (0: no CPU limit). The figures come
# from /proc itself: the start time against uptime, both counted from boot (ps's etimes mixes in
# the wall clock and reads some games started while it lists them as 130 years old), and the
# user and system time.
games_over_limits() {
  engine_games "$1" | awk -v run="$2" -v cpu="$3" -v hz="$(getconf CLK_TCK)" '
    BEGIN { getline up < "/proc/uptime"; split(up, u, " ") }
    {
      stat = "/proc/" $1 "/stat"
      if ((getline line < stat) > 0) {
        sub(/^.*\) /, "", line) # the name in parentheses may hold spaces
        split(line, f, " ")     # f[12], f[13]: user and system time; f[20]: start; in ticks
        if (u[1] - f[20] / hz > run || (cpu > 0 && (f[12] + f[13]) / hz > cpu)) print $1
      }
      close(stat)
    }' || true
}

# watch_games ENGINE RUN_SECONDS CPU_SECONDS: until the engine stops, ends its games past either
# limit, looking every 15 seconds or twice within the run time, whichever is more often.
watch_games() {
  local every=$(($2 / 2)) over
  [ "$every" -ge 1 ] || every=1
  [ "$every" -le 15 ] || every=15
  while kill -0 "$1" 2>/dev/null; do
    over=$(games_over_limits "$1" "$2" "$3")
    [ -z "$over" ] || kill $over 2>/dev/null || true
    sleep "$every" &
    wait $! || true
  done
}
