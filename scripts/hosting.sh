# shellcheck shell=bash
# What scripts/serve and bench/loadgen/quick_run.sh share: scripts/serve's command line, and the
# engine that starts a game per connection, started and stopped. Sourced after lib.sh, not run.

# serve_options "$@": reads scripts/serve's options into PORT, IDLE_TIMEOUT, MAX_LINE, MAX_GAMES,
# MAX_PER_ADDRESS, RUN_TIME, CPU_SECONDS, MEMORY_BYTES, LEVEL_DIR, FLAG_DIGEST_FILE and CHECK
# (--check), and with --web (WEB=true, which the caller sets first, as it sets the defaults)
# ORIGINS; --help prints the caller's serve_usage, made from the defaults before any option is
# read, and a wrong option ends the run with status 64.
# shellcheck disable=SC2034 # the settings it reads are the caller's
serve_options() {
  local arg
  # Before any option is read: the help shows the defaults, whatever else is given.
  for arg; do
    case $arg in -h | --help) serve_usage; exit 0 ;; esac
  done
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
      --cpu-limit) [ $# -ge 2 ] || serve_wrong "--cpu-limit needs a value"
        CPU_SECONDS=$(serve_number --cpu-limit "$2" 1 604800); shift ;;
      --memory-limit) [ $# -ge 2 ] || serve_wrong "--memory-limit needs a value"
        MEMORY_BYTES=$(serve_number --memory-limit "$2" 4194304 999999999); shift ;;
      --max-per-address) [ $# -ge 2 ] || serve_wrong "--max-per-address needs a value"
        MAX_PER_ADDRESS=$(serve_number --max-per-address "$2" 1 100000); shift ;;
      --origin) $WEB && [ $# -ge 2 ] || serve_wrong "--origin needs --web and a value"
        ORIGINS+=(--origin "$2"); shift ;;
      --level-dir) [ $# -ge 2 ] || serve_wrong "--level-dir needs a value"
        LEVEL_DIR=$(serve_path --level-dir "$2"); shift ;;
      --flag-digest-file) [ $# -ge 2 ] || serve_wrong "--flag-digest-file needs a value"
        FLAG_DIGEST_FILE=$(serve_path --flag-digest-file "$2"); shift ;;
      --check) ! $WEB || serve_wrong "--check plays through the server without --web"
        CHECK=true ;;
      -h | --help) ;; # shown above
      *) serve_wrong "unknown argument '$1'" ;;
    esac
    shift
  done
}
serve_wrong() {
  echo "serve: $1 (see scripts/serve --help)" >&2
  exit 64
}
# serve_path OPTION PATH: PATH made absolute, since the games run in another folder; the engine
# splits a game's arguments at blanks, so a path may hold none.
serve_path() {
  [[ -n $2 && $2 != *[[:space:]]* ]] || serve_wrong "$1 wants a path without blanks, not '$2'"
  case $2 in
    /*) echo "$2" ;;
    *) echo "$PWD/$2" ;;
  esac
}
# serve_number OPTION VALUE MIN MAX: VALUE, checked to be a whole number in [MIN, MAX].
serve_number() {
  [[ $2 =~ ^[0-9]{1,9}$ ]] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] ||
    serve_wrong "$1 wants a whole number from $3 to $4, not '$2'"
  echo "$2"
}

# The one line a player gets when the server cannot take another game, and the connection ends.
full_line() { # MAX_GAMES MAX_PER_ADDRESS
  local games="$1 games"
  [ "$1" -ne 1 ] || games="1 game"
  echo "The server is full ($games at most, $2 from one address); try again later."
}

# engine_config PORT ADDRESS MAX_GAMES MAX_PER_ADDRESS FULL_FILE USER GAME [ARG...]: the
# configuration of xinetd, the engine, on standard output: one game per connection on
# ADDRESS:PORT, at most MAX_GAMES at once and MAX_PER_ADDRESS from one address; a connection past
# either is sent FULL_FILE (full_line) and closed. The games run as USER, which xinetd run as root
# must be told (root itself, for scripts/serve run as root), and as xinetd's own user when empty. xinetd is the one standard engine that tells a player over
# either cap (docs/hosting.md has the figures). No connection rate limit (cps 0: by default 50
# connections in a second switch the service off for 10 s, a switch any client could throw), and
# no host-access files, look-ups or log lines per connection. xinetd hands each game the
# connection on its standard error too: the game keeps itself from writing to the player there.
engine_config() {
  local port=$1 address=$2 games=$3 per_address=$4 full=$5 user=$6 game=$7
  shift 7
  cat <<CONF
defaults
{
}
service trapwalk
{
  type           = UNLISTED
  socket_type    = stream
  protocol       = tcp
  wait           = no
  port           = $port
  bind           = $address
  flags          = IPv4 REUSE NOLIBWRAP
$([ -z "$user" ] || echo "  user           = $user")
  server         = $game
$([ $# -eq 0 ] || echo "  server_args    = $*")
  instances      = $games
  per_source     = $per_address
  banner_fail    = $full
  cps            = 0 0
  log_on_success =
  log_on_failure =
}
CONF
}

# engine_listens ENGINE PORT: ENGINE holds a socket listening on PORT of 127.0.0.1.
engine_listens() {
  local inode
  for inode in $(awk -v at="0100007F:$(printf '%04X' "$2")" '$2 == at && $4 == "0A" { print $10 }' /proc/net/tcp); do
    find /proc/"$1"/fd -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
  done
  return 1
}

# serve_engine ENGINE WHAT: runs the started ENGINE until it stops or the server is told to: a
# server that could not listen within a few seconds of its start says so; Ctrl-C or SIGTERM ends
# the engine and every game it started, and removes the folder SERVE_SCRATCH, if set. Each game keeps its own limits: nothing here watches them.
serve_engine() {
  local what=$2
  SERVED_ENGINE=$1
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"; rm -rf "${SERVE_SCRATCH:-}"; exit 0' INT TERM
  trap 'trap - INT TERM EXIT; stop_engine "$SERVED_ENGINE"; rm -rf "${SERVE_SCRATCH:-}"' EXIT
  for _ in $(seq 50); do
    engine_listens "$SERVED_ENGINE" "$PORT" && break
    kill -0 "$SERVED_ENGINE" 2>/dev/null || break
    sleep 0.1
  done
  if ! engine_listens "$SERVED_ENGINE" "$PORT"; then
    echo "serve: $what could not listen on 127.0.0.1:$PORT" >&2
    exit 1
  fi
  echo "$SERVE_BANNER; Ctrl-C stops it" >&2
  wait "$SERVED_ENGINE" || { echo "serve: $what stopped" >&2; exit 1; }
}

# engine_games ENGINE: the processes the engine started, one per line. Every thread of the
# engine may have forked some: each lists its own.
engine_games() {
  cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true
}

# stop_engine ENGINE: ends the engine and every game it started (SIGTERM: each says "The server is
# stopping: goodbye." and ends); the engine leaves its games running when it ends. It is held
# still first, so that it starts no game between the listing and its end. Only the shell that
# started the engine can wait for it.
stop_engine() {
  local pids
  kill -STOP "$1" 2>/dev/null || return 0
  pids=$(engine_games "$1")
  kill "$1" 2>/dev/null || true
  kill -CONT "$1" 2>/dev/null || true
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

