# shellcheck shell=bash
# What scripts/serve and the load scripts share: scripts/serve's command line, and the engine that
# starts a game per connection, started and stopped. Sourced after lib.sh, not run.

# serve_options "$@": reads what scripts/serve needs of its command line and passes the rest on:
# PORT, and CHECK (--check); MAX_GAMES and MAX_PER_ADDRESS, the engine's caps; with --web (WEB=true,
# which the caller sets first, as it sets the defaults) WEB_ARGS, the gateway's own options
# (--origin, --trusted-proxy); GAME_OPTIONS, every other word, for every game. The game's limits
# and the contest's folder and digest are read on their way (IDLE_TIMEOUT, MAX_LINE, CPU_SECONDS,
# MEMORY_BYTES, RUN_TIME, LEVEL_DIR, FLAG_DIGEST_FILE, and both as the games' CONTEST options), for
# the start line, the gateway, the probe and the caller's defaults; the paths made absolute, since
# the games run in another folder. What a value may be is the programs' to say
# (serve_accepted_by); serve checks only what the engine would not: the port and the caps of the
# line dialogue's. --help prints the caller's serve_usage, made from the defaults before any
# option is read; a wrong option ends the run with one line and status 64.
# shellcheck disable=SC2034 # the settings it reads are the caller's
serve_options() {
  local arg name value
  # Before any option is read: the help shows the defaults, whatever else is given.
  for arg; do
    case $arg in -h | --help) serve_usage; exit 0 ;; esac
  done
  while [ $# -gt 0 ]; do
    name=${1%%=*} value=
    case $1 in
      --*=*) value=${1#*=} ;;
      --port | --max-games | --max-per-address | --origin | --trusted-proxy | --idle-timeout | \
        --max-line | --cpu-limit | --memory-limit | --run-time | --level-dir | --flag-digest-file)
        [ $# -ge 2 ] || serve_wrong "$1 needs a value"
        value=$2
        shift ;;
    esac
    case $name in
      --web) ;; # read by the caller before the defaults
      --check) ! $WEB || serve_wrong "--check plays through the server without --web"
        CHECK=true ;;
      --port) PORT=$value ;;
      --max-games) MAX_GAMES=$value ;;
      --max-per-address) MAX_PER_ADDRESS=$value ;;
      --origin | --trusted-proxy) $WEB || serve_wrong "$name needs --web"
        WEB_ARGS+=("$name" "$value") ;;
      --idle-timeout) IDLE_TIMEOUT=$value ;;
      --max-line) MAX_LINE=$value ;;
      --cpu-limit) CPU_SECONDS=$value ;;
      --memory-limit) MEMORY_BYTES=$value ;;
      --run-time) RUN_TIME=$value ;;
      --level-dir) LEVEL_DIR=$(serve_path "$value")
        CONTEST+=(--level-dir "$LEVEL_DIR") ;;
      --flag-digest-file) FLAG_DIGEST_FILE=$(serve_path "$value")
        CONTEST+=(--flag-digest-file "$FLAG_DIGEST_FILE") ;;
      -h | --help) ;; # shown above
      *) GAME_OPTIONS+=("$1") ;;
    esac
    shift
  done
  if ! $WEB; then
    PORT=$(serve_number --port "$PORT" 1 65535)
    MAX_GAMES=$(serve_number --max-games "$MAX_GAMES" 1 100000)
    MAX_PER_ADDRESS=$(serve_number --max-per-address "$MAX_PER_ADDRESS" 1 100000)
  fi
}
serve_wrong() {
  echo "serve: $1 (see scripts/serve --help)" >&2
  exit 64
}
# serve_path PATH: PATH made absolute; an empty one is left for the game to refuse.
serve_path() {
  case $1 in
    '' | /*) echo "$1" ;;
    *) echo "$PWD/$1" ;;
  esac
}
# serve_number OPTION VALUE MIN MAX: VALUE, checked to be a whole number in [MIN, MAX], without
# leading zeros, so that the shell reads it as the engine does.
serve_number() {
  [[ $2 =~ ^[1-9][0-9]{0,8}$ ]] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] ||
    serve_wrong "$1 wants a whole number from $3 to $4, not '$2'"
  echo "$2"
}
# serve_accepted_by PROGRAM [ARG...]: PROGRAM's own word on a command line, which it reads whole
# before it does anything (the game's --version, the gateway's --help): a refusal, its one line
# already said by PROGRAM, ends the run with its status 64.
serve_accepted_by() {
  local status=0
  "$@" >/dev/null || status=$?
  case $status in
    0) ;;
    64) exit 64 ;;
    *) echo "serve: $1 could not check its options (status $status)" >&2; exit 1 ;;
  esac
}
# serve_blanks WORD...: the engine splits a game's arguments at blanks, so a word may hold none, nor
# be empty.
serve_blanks() {
  local word
  for word; do
    [[ -n $word && $word != *[[:space:]]* ]] ||
      serve_wrong "the games' options may hold no blanks, nor be empty: '$word'"
  done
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

