# shellcheck shell=bash
# What the checks of the container images share: podman with this machine's limits, a contest's
# folder in place of its Secret, the flag level won through a published port, and no process left
# after a stop. Sourced after lib.sh, not run. (scripts/check-container still has copies of its
# own.)

# podman_setup WORK: podman_here runs podman with the limits of CONTAINER_LIMITS, for kube play
# too, which takes no --ulimit (a containers.conf in the scratch folder WORK); ULIMITS holds them
# as podman run's options.
podman_setup() {
  PODMAN_CONF=$1/containers.conf
  cat >"$PODMAN_CONF" <<CONF
[containers]
default_ulimits = [$(printf '"%s", ' "${CONTAINER_LIMITS[@]}" | sed 's/, $//')]
CONF
  ULIMITS=()
  local limit
  for limit in "${CONTAINER_LIMITS[@]}"; do ULIMITS+=(--ulimit "$limit"); done
}
podman_here() { CONTAINERS_CONF=$PODMAN_CONF "${PODMAN[@]}" "$@"; }

# ... | secret_as_folder FOLDER: a Deployment with every secret volume replaced by the host's
# FOLDER that holds its files. podman 4.3, Debian 12's, writes a Secret's data into the mounted
# files still in base64 (podman issue 16625), where a cluster writes the bytes.
secret_as_folder() {
  awk -v folder="$1" '
    skip && (match($0, /^ */) && RLENGTH > skip || /^ *#/) { next }
    { skip = 0 }
    /^ *secret:$/ { match($0, /^ */); skip = RLENGTH
      printf "%*shostPath:\n%*s  path: %s\n%*s  type: Directory\n", skip, "", skip, "", folder, skip, ""
      next }
    { print }'
}

# wins_through_nc WHAT PORT [LEVEL DIGEST]: plays the flag level through 127.0.0.1:PORT with nc,
# as a player would, and says whether the game ended with the level's real flag (fail, the
# caller's, when not): the shipped flag level's, or that of a contest's LEVEL under its DIGEST,
# which the server plays in its place. The engine may not listen yet: it tries for some seconds.
wins_through_nc() {
  local what=$1 port=$2 level=${3:-$ROOT/build/level2.lvl} walk flag out
  local digest=()
  [ $# -lt 4 ] || digest=(--flag-digest-file "$4")
  walk=$("$ROOT/build/trapwalk-level" solve "$level")
  flag=$("$ROOT/build/trapwalk-level" flag "$level" "${digest[@]}" | grep -o 'qarn{[0-9a-f]*}')
  for _ in $(seq 50); do
    out=$({ printf 'y\n4\n'; printf '%s\n' "$walk"; } | timeout 20 nc -q 5 127.0.0.1 "$port" || true)
    [ -z "$out" ] || break
    sleep 0.2
  done
  if [[ $out == *"Your flag is $flag"* ]]; then
    echo "$what: the flag level won through the port"
  else
    fail "$what: the flag level was not won; the game's last words: '$(printf '%s' "$out" | tail -c 200)'"
  fi
}

# nothing_left WHAT PIDS...: none of PIDS runs any more (a zombie has ended too).
nothing_left() {
  local what=$1 pid stat
  shift
  for pid; do
    stat=$(cat /proc/"$pid"/stat 2>/dev/null) || continue
    [[ $stat == *') Z '* ]] || fail "$what: process $pid is left after the stop"
  done
}
