# What scripts/serve and scripts/serve-web share: one command line, and the engine that starts a
# game per connection, watched and stopped. Sourced after lib.sh, not run.

# serve_options NAME "$@": reads the options both serve commands take into PORT, IDLE_TIMEOUT,
# MAX_LINE, MAX_GAMES, RUN_TIME, CPU_SECONDS and MEMORY_BYTES, whose defaults the caller sets
# first; --help prints the
# caller's usage (its header lines 2 to USAGE_LINES) and a wrong option ends the run with
# status 64.
serve_options() {
  local name=$1
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --web) ;; # scripts/serve's own choice, when it hands over with it
      --port) [ $# -ge 2 ] || serve_wrong "$name" "--port needs a value"
        PORT=$(serve_number "$name" --port "$2" 1 65535); shift ;;
      --port=*) PORT=$(serve_number "$name" --port "${1#*=}" 1 65535) ;;
      --idle-timeout) [ $# -ge 2 ] || serve_wrong "$name" "--idle-timeout needs a value"
        IDLE_TIMEOUT=$(serve_number "$name" --idle-timeout "$2" 1 86400); shift ;;
      --max-line) [ $# -ge 2 ] || serve_wrong "$name" "--max-line needs a value"
        MAX_LINE=$(serve_number "$name" --max-line "$2" 1 1048576); shift ;;
      --max-games) [ $# -ge 2 ] || serve_wrong "$name" "--max-games needs a value"
        MAX_GAMES=$(serve_number "$name" --max-games "$2" 1 100000); shift ;;
      --run-time) [ $# -ge 2 ] || serve_wrong "$name" "--run-time needs a value"
        RUN_TIME=$(serve_number "$name" --run-time "$2" 1 604800); shift ;;
      --cpu-limit) [ $# -ge 2 ] || serve_wrong "$name" "--cpu-limit needs a value"
        CPU_SECONDS=$(serve_number "$name" --cpu-limit "$2" 1 604800); shift ;;
      --memory-limit) [ $# -ge 2 ] || serve_wrong "$name" "--memory-limit needs a value"
        MEMORY_BYTES=$(serve_number "$name" --memory-limit "$2" 4194304 999999999); shift ;;
      -h | --help) sed -n "2,${USAGE_LINES}s/^# \{0,1\}//p" "$0"; exit 0 ;;
      *) serve_wrong "$name" "unknown argument '$1'" ;;
    esac
    shift
  done
}
serve_wrong() {
  echo "$1: $2 (see scripts/$1 --help)" >&2
  exit 64
}
# serve_number NAME OPTION VALUE MIN MAX: VALUE, checked to be a whole number in [MIN, MAX].
serve_number() {
  [[ $3 =~ ^[0-9]{1,9}$ ]] && [ "$3" -ge "$4" ] && [ "$3" -le "$5" ] ||
    serve_wrong "$1" "$2 wants a whole number from $4 to $5, not '$3'"
  echo "$3"
}

# serve_engine NAME ENGINE WHAT: runs the started ENGINE until it stops or the server is told to:
# a moment after it starts, a server that could not listen says so; Ctrl-C or SIGTERM ends the
# engine and every game it started. Each game keeps its own limits: nothing here watches them.
serve_engine() {
  local name=$1 what=$3
  SERVED_ENGINE=$2
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"; exit 0' INT TERM
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"' EXIT
  sleep 0.2
  if ! kill -0 "$SERVED_ENGINE" 2>/dev/null; then
    wait "$SERVED_ENGINE" || true
    echo "$name: $what could not listen on 127.0.0.1:$PORT" >&2
    exit 1
  fi
  echo "$SERVE_BANNER; Ctrl-C stops it" >&2
  wait "$SERVED_ENGINE" || { echo "$name: $what stopped" >&2; exit 1; }
}

# engine_games ENGINE: the processes the engine started, one per line. Every thread of the
# engine may have forked some: each lists its own.
engine_games() {
  cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true
}

# stop_engine ENGINE: ends the engine and every game it started (SIGTERM: each says "The server is
# stopping: goodbye." and ends); the engine leaves its games running when it ends. It is held still first, so that it starts no game between the listing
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
