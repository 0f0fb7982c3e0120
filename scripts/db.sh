#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo, kept entirely inside
# one directory:
#   DIR/data         the data directory (created on first start)
#   DIR/mysqld.sock  the server's socket
#   DIR/mysqld.pid   the server's pid file
#   DIR/error.log    the server's log
#   DIR/install.log  the output of the data directory's initialisation
#   DIR/env          shell-sourceable connection settings (mode 600):
#                    KELVO_DB_HOST, KELVO_DB_PORT, KELVO_DB_SOCKET,
#                    KELVO_DB_USER, KELVO_DB_PASSWORD
#
# Usage: db.sh start DIR | stop DIR | kill DIR | status DIR | sql DIR
#
# start   initialises DIR/data if needed, starts the server on 127.0.0.1 and a
#         free port (the port of its last run when that is free), and creates
#         the account KELVO_DB_USER/KELVO_DB_PASSWORD (defaults: "kelvo" and
#         a random password) with all privileges; then prints one line with
#         the address it listens on and DIR.
#         Starting a running server only makes sure DIR/env exists, and
#         prints that line too.
# stop    ends the server named by DIR/mysqld.pid; stopping a stopped server
#         is not an error.
# kill    ends it at once (SIGKILL), as a crash would, and waits until it is
#         gone; for tests of what a client sees then.
# status  exits 0 when the server runs and answers, 1 otherwise.
# sql     runs the SQL read from standard input as the administrator.
#
# Works as root (the server then runs as root) and as a normal user; the
# initial administrator account is the current system user, reached through
# the socket without a password.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=server_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/server_lib.sh"

die() {
    echo "db.sh: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR | stop DIR | kill DIR | status DIR | sql DIR" >&2
    exit 2
}

[ $# -eq 2 ] || usage
action=$1
dir_arg=$2
[ -n "$dir_arg" ] || usage

os_user=$(id -un) || die "the current user has no name; the server's socket login needs one"

# Sets the path variables for an existing directory, as an absolute path so
# that the pid file check in stop matches what start wrote.
set_paths() {
    [ -d "$1" ] || die "$1 is not a directory"
    dir=$(cd -- "$1" 2>/dev/null && pwd -P) || die "cannot enter $1"
    datadir=$dir/data
    tmpdir=$dir/tmp
    socket=$dir/mysqld.sock
    pidfile=$dir/mysqld.pid
    errlog=$dir/error.log
    envfile=$dir/env
}

# Prints the pid of the server of this directory, or fails when no such
# server runs. A pid whose process is not our mariadbd (dead, or the number
# reused by an unrelated process) does not count.
server_pid() { our_pid "$pidfile" "--pid-file=$pidfile"; }

ping_server() {
    mariadb-admin --no-defaults --socket="$socket" -u"$os_user" --connect-timeout=2 ping >/dev/null 2>&1
}

# Creates the test account (replacing an older one of that name) and writes
# DIR/env. The password travels on stdin only, never on a command line.
setup_account() {
    local user=${KELVO_DB_USER:-}
    local password=${KELVO_DB_PASSWORD:-}
    local port
    [ -n "$user" ] || user=kelvo
    [ -n "$password" ] || password=$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')
    case "$user$password" in
        *$'\n'*|*$'\r'*) die "KELVO_DB_USER and KELVO_DB_PASSWORD must be single lines" ;;
    esac
    port=$(mariadb --no-defaults --socket="$socket" -u"$os_user" -N -B -e 'SELECT @@port') \
        || die "cannot ask the server for its port"

    local u p h sql=""
    u=$(sql_quote "$user")
    p=$(sql_quote "$password")
    for h in "'127.0.0.1'" "'localhost'"; do
        sql+="CREATE OR REPLACE USER $u@$h IDENTIFIED BY $p;"$'\n'
        sql+="GRANT ALL PRIVILEGES ON *.* TO $u@$h;"$'\n'
    done
    printf '%s' "$sql" | mariadb --no-defaults --socket="$socket" -u"$os_user" \
        || die "cannot create the account $user"

    local tmp
    tmp=$(umask 077 && mktemp "$dir/env.XXXXXX")
    {
        echo "KELVO_DB_HOST=127.0.0.1"
        echo "KELVO_DB_PORT=$port"
        echo "KELVO_DB_SOCKET=$(sh_quote "$socket")"
        echo "KELVO_DB_USER=$(sh_quote "$user")"
        echo "KELVO_DB_PASSWORD=$(sh_quote "$password")"
    } >"$tmp"
    chmod 600 "$tmp"
    mv -f -- "$tmp" "$envfile"
}

# Says where the server listens, from DIR/env.
say_running() {
    local port
    port=$(sed -n 's/^KELVO_DB_PORT=\([0-9][0-9]*\)$/\1/p' "$envfile")
    echo "db.sh: server running on 127.0.0.1:$port, data in $dir_arg"
}

initialise() {
    local -a opts=(--no-defaults "--datadir=$datadir" --auth-root-authentication-method=socket
                   "--auth-root-socket-user=$os_user" --skip-test-db --skip-name-resolve)
    # No --user here, not even as root: with it the installer changes the
    # owner of system-wide plugin files and mishandles paths with spaces. Its
    # bootstrap server may run as root without it.
    # The bootstrap server's temporary tables go to a directory of its own
    # (TMPDIR: the installer splits its options at spaces); in the shared /tmp
    # servers initialised side by side remove each other's.
    mkdir -p -- "$tmpdir"
    if ! TMPDIR=$tmpdir mariadb-install-db "${opts[@]}" >"$dir/install.log" 2>&1; then
        install_failure "$dir/install.log"
        die "mariadb-install-db failed (see $dir/install.log)"
    fi
}

start() {
    # A unix socket path is limited to 107 bytes. Checked before anything is
    # created, on the path set_paths will find (symbolic links resolved).
    local path error
    path=$(realpath -m -- "$dir_arg")/mysqld.sock
    [ ${#path} -le 107 ] || die "the socket path $path is too long; use a shorter directory"
    [ ! -e "$dir_arg" ] || [ -d "$dir_arg" ] || die "$dir_arg is not a directory"
    error=$(mkdir -p -- "$dir_arg" 2>&1) || die "cannot create the directory $dir_arg: ${error##*: }"
    set_paths "$dir_arg"

    local pid
    if pid=$(server_pid); then
        # Already running (perhaps still starting up): wait for it to answer.
        for _ in $(seq 1 120); do
            if ping_server; then
                [ -f "$envfile" ] || setup_account
                say_running
                return 0
            fi
            alive "$pid" || break
            sleep 0.5
        done
        if alive "$pid"; then
            die "the server (pid $pid) runs but does not answer; see $errlog"
        fi
    fi
    rm -f -- "$pidfile" "$socket"

    # The grant tables exist once the data directory is initialised.
    [ -f "$datadir/mysql/global_priv.frm" ] || initialise

    mkdir -p -- "$tmpdir"
    local -a opts=(--no-defaults "--datadir=$datadir" "--tmpdir=$tmpdir" "--socket=$socket" "--pid-file=$pidfile"
                   --bind-address=127.0.0.1 "--log-error=$errlog"
                   --innodb-flush-log-at-trx-commit=0 --skip-log-bin
                   --innodb-buffer-pool-size=64M --innodb-log-file-size=16M
                   --skip-name-resolve --character-set-server=utf8mb4
                   --collation-server=utf8mb4_general_ci --max-connections=500)
    [ "$(id -u)" -eq 0 ] && opts+=(--user=root)

    # A restarted server takes the port of its last run again when it can, so
    # that clients that name the port find it. A port is free when chosen but
    # another program may take it before the server binds it; then the server
    # ends at once and another port is tried.
    local port log_start previous=""
    [ -f "$envfile" ] && previous=$(sed -n 's/^KELVO_DB_PORT=\([0-9][0-9]*\)$/\1/p' "$envfile")
    if [ -n "$previous" ] && ! usable_port "$previous"; then previous=""; fi
    for _ in 1 2 3 4 5; do
        if [ -n "$previous" ]; then
            port=$previous
            previous=""
        else
            port=$(free_port) || die "no free port found outside the kernel's ephemeral port range"
        fi
        log_start=0
        [ -f "$errlog" ] && log_start=$(wc -c <"$errlog")
        # Detached from the caller's session and output, so that whoever
        # started us (ctest) does not wait for the server to end.
        setsid mariadbd "${opts[@]}" "--port=$port" </dev/null >>"$errlog" 2>&1 &
        pid=$!
        # Looked at often: a restart takes a fraction of a second.
        for _ in $(seq 1 600); do
            if ping_server; then
                setup_account
                say_running
                return 0
            fi
            alive "$pid" || break
            sleep 0.1
        done
        if alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            echo "db.sh: the server did not answer within 60 s; end of $errlog:" >&2
            tail -n 30 -- "$errlog" >&2
            exit 1
        fi
        wait "$pid" 2>/dev/null || true
        if ! tail -c +"$((log_start + 1))" -- "$errlog" | grep -q 'Address already in use'; then
            break
        fi
    done
    echo "db.sh: the server did not start; end of $errlog:" >&2
    tail -n 30 -- "$errlog" >&2
    exit 1
}

stop() {
    [ -d "$dir_arg" ] || return 0
    set_paths "$dir_arg"
    local pid
    if ! pid=$(server_pid); then
        rm -f -- "$pidfile"
        return 0
    fi
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 120); do
        alive "$pid" || { rm -f -- "$pidfile"; return 0; }
        sleep 0.5
    done
    echo "db.sh: the server (pid $pid) did not end within 60 s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do
        alive "$pid" || break
        sleep 0.5
    done
    rm -f -- "$pidfile" "$socket"
}

crash() {
    [ -d "$dir_arg" ] || return 0
    set_paths "$dir_arg"
    local pid
    pid=$(server_pid) || return 0
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do
        alive "$pid" || break
        sleep 0.05
    done
    alive "$pid" && die "the server (pid $pid) did not end after SIGKILL"
    rm -f -- "$pidfile"
}

status() {
    [ -d "$dir_arg" ] || { echo "not running"; exit 1; }
    set_paths "$dir_arg"
    if server_pid >/dev/null && ping_server; then
        echo "running"
        return 0
    fi
    echo "not running"
    exit 1
}

sql() {
    set_paths "$dir_arg"
    server_pid >/dev/null && ping_server || die "the server of $dir is not running"
    mariadb --no-defaults --socket="$socket" -u"$os_user" -N -B
}

case "$action" in
    start) start ;;
    sql) sql ;;
    stop) stop ;;
    kill) crash ;;
    status) status ;;
    *) usage ;;
esac
