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

# Prints a port in 20000-45000 that nothing on 127.0.0.1 listens on and that
# is not among the blank-separated ports $1; fails after 200 tries.
free_port() {
    local port taken=" ${1:-} "
    for _ in $(seq 1 200); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 25001))
        case "$taken" in *" $port "*) continue ;; esac
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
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
