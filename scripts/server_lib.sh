# Sourced by db.sh and cluster.sh: what both need to run private servers on
# loopback. Defines functions only.

# Client settings from the caller's environment must not redirect the tools
# to another server or make them send a password.
unset MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT MYSQL_PWD MARIADB_HOST MARIADB_PWD 2>/dev/null || true

# True while the process runs; a zombie waiting to be reaped counts as ended.
alive() {
    local state
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Prints the pid in pid file $1 when that process runs and its command line
# has the argument $2; fails otherwise (no file, a dead process, or a pid
# reused by an unrelated process).
our_pid() {
    local pid
    [ -f "$1" ] || return 1
    pid=$(tr -dc '0-9' <"$1" 2>/dev/null) || return 1
    [ -n "$pid" ] || return 1
    alive "$pid" || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$2" || return 1
    echo "$pid"
}

# The ports a server may be given: 10000-65535 less the kernel's ephemeral
# range. A port inside that range can be handed to a client's connection as
# its source port while the server is down, and a client connecting to the
# server's own port may then connect to itself: the port stays taken for
# about a minute and the server cannot bind it again on restart. Prints the
# ranges left, "LOW-HIGH" a line, below the ephemeral range first.
server_port_ranges() {
    local low=32768 high=60999 range
    range=$(cat /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null) || true
    # shellcheck disable=SC2086
    set -- $range
    if [ $# -eq 2 ] && [ "$1" -ge 1 ] 2>/dev/null && [ "$2" -ge "$1" ] 2>/dev/null; then
        low=$1
        high=$2
    fi
    [ "$low" -gt 10000 ] && echo "10000-$((low - 1))"
    [ "$high" -lt 65535 ] && echo "$((high + 1))-65535"
    return 0
}

# True when port $1 lies in one of server_port_ranges and nothing on
# 127.0.0.1 listens on it.
usable_port() {
    local r
    for r in $(server_port_ranges); do
        if [ "$1" -ge "${r%-*}" ] && [ "$1" -le "${r#*-}" ]; then
            ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
            return
        fi
    done
    return 1
}

# Prints a port outside the kernel's ephemeral range (server_port_ranges)
# that nothing on 127.0.0.1 listens on and that is not among the
# blank-separated ports $1; fails after 200 tries or when the ephemeral range
# leaves no room.
free_port() {
    local port taken=" ${1:-} " r pick size total=0
    local -a lows=() sizes=()
    for r in $(server_port_ranges); do
        lows+=("${r%-*}")
        sizes+=($(( ${r#*-} - ${r%-*} + 1 )))
        total=$((total + sizes[-1]))
    done
    [ "$total" -gt 0 ] || return 1
    for _ in $(seq 1 200); do
        pick=$(((RANDOM * 32768 + RANDOM) % total))
        for r in "${!lows[@]}"; do
            size=${sizes[$r]}
            if [ "$pick" -lt "$size" ]; then
                port=$((lows[r] + pick))
                break
            fi
            pick=$((pick - size))
        done
        case "$taken" in *" $port "*) continue ;; esac
        if usable_port "$port"; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Single-quotes a value for SQL: backslashes and quotes escaped.
sql_quote() {
    local v=$1
    v=${v//\\/\\\\}
    v=${v//\'/\\\'}
    printf "'%s'" "$v"
}

# Single-quotes a value for the shell (the env files are sourced).
sh_quote() {
    local v=$1
    printf "'%s'" "${v//\'/\'\\\'\'}"
}

# Prints why mariadb-install-db failed, from its log $1: the log ends in a
# page of general advice, and the cause stands in the error lines before it.
install_failure() {
    local errors
    errors=$(grep -E '^ERROR|\[ERROR\]' -- "$1" | tail -n 20) || true
    if [ -n "$errors" ]; then
        printf '%s\n' "$errors" >&2
    else
        tail -n 40 -- "$1" >&2
    fi
}
