#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster behind one HAProxy, for running
# the tests on a cluster, kept entirely inside one directory:
#   DIR/node1 .. DIR/node3   one node each: data/ (the data directory),
#                            mysqld.sock, mysqld.pid, error.log
#   DIR/haproxy.cfg          HAProxy's configuration; DIR/haproxy.pid, haproxy.log
#   DIR/haproxy.sock         HAProxy's statistics socket (level user: it shows
#                            the nodes' states, e.g. "show servers state", and
#                            changes nothing)
#   DIR/check-node.sh        HAProxy's health check of a node
#   DIR/ports                the loopback ports in use
#   DIR/env                  shell-sourceable connection settings (mode 600),
#                            as scripts/db.sh writes them, naming HAProxy:
#                            KELVO_DB_HOST, KELVO_DB_PORT, KELVO_DB_USER,
#                            KELVO_DB_PASSWORD. There is no KELVO_DB_SOCKET:
#                            clients reach the cluster through HAProxy only.
#   DIR/nodes                one line per node: name, host, port, directory
#                            (for tests that look at every node)
#
# Usage: cluster.sh start DIR | stop DIR | status DIR
#
# start   brings the cluster to full strength: from nothing it initialises the
#         first node, lets the other two start from a copy of its data (so no
#         full state transfer is needed), and creates the account
#         KELVO_DB_USER/KELVO_DB_PASSWORD (defaults: "kelvo" and a random
#         password) with all privileges; with data from an earlier run it
#         bootstraps from the node that left last (or, after a crash, from the
#         most advanced one) and lets the others rejoin; while the cluster
#         runs it restarts only the nodes that are down, which rejoin by an
#         incremental transfer, and keeps the account and DIR/env as they are.
#         Then HAProxy: one address for clients, all traffic to one node,
#         so there is only one writer: the node that serves keeps serving
#         while it is healthy (at first node1; when it fails, the first
#         healthy of the others), and a node that comes back takes nothing
#         over. A node counts as healthy while it is in the primary component
#         and synced or donating state to a rejoining node. Every node hands
#         out its own auto-increment keys, so that keys never collide.
# stop    stops HAProxy and the nodes named by the pid files in DIR (node1
#         last, so it may bootstrap the next start); stopping a stopped
#         cluster is not an error.
# status  prints the state of every node and of HAProxy; exits 0 when all
#         three nodes are synced and HAProxy answers, 1 otherwise.
#
# Only processes whose pid file lies in DIR (or DIR/nodes.d) and whose
# command line names that pid file are ever signalled. As root the nodes run
# as the "mysql" user (a state transfer by rsync would otherwise write its
# files as "nobody"); when that user cannot reach DIR (a directory above it
# is not searchable by others), the node directories are made under /tmp
# instead and DIR/nodes.d links to them.
# Needs the packages of `scripts/deps.sh --cluster`.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=server_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/server_lib.sh"

readonly NODES=(node1 node2 node3)
# How long each step may take on a loaded machine before start gives up.
readonly START_WAIT=240   # a node answers and is synced (a state transfer included)
readonly STOP_WAIT=120    # a node or HAProxy ends after TERM
readonly PROXY_WAIT=60    # HAProxy answers with a node behind it

die() {
    echo "cluster.sh: $*" >&2
    exit 1
}

say() {
    echo "cluster.sh: $*"
}

usage() {
    echo "usage: $0 start DIR | stop DIR | status DIR" >&2
    exit 2
}

[ $# -eq 2 ] || usage
action=$1
dir_arg=$2
[ -n "$dir_arg" ] || usage

os_user=$(id -un) || die "the current user has no name; the nodes' socket login needs one"
run_as=""
[ "$(id -u)" -eq 0 ] && run_as=mysql

set_paths() {
    dir=$(cd -- "$1" && pwd -P) || die "cannot enter $1"
    envfile=$dir/env
    portsfile=$dir/ports
    nodesfile=$dir/nodes
    proxy_cfg=$dir/haproxy.cfg
    proxy_pidfile=$dir/haproxy.pid
    proxy_socket=$dir/haproxy.sock
    check_script=$dir/check-node.sh
}

# The nodes' directories lie in DIR, or, when DIR/nodes.d links elsewhere,
# there (see reachable_node_root).
node_root() {
    if [ -L "$dir/nodes.d" ]; then readlink -f -- "$dir/nodes.d"; else echo "$dir"; fi
}
node_dir() { echo "$(node_root)/$1"; }

# As root the nodes run as "mysql", which must reach their directories. When
# it cannot reach DIR (a tree under /root, say), the nodes' directories go to
# a new directory under /tmp that DIR/nodes.d links to; a later start finds
# them there again.
reachable_node_root() {
    [ -n "$run_as" ] || return 0
    [ -L "$dir/nodes.d" ] && [ -d "$(node_root)" ] && return 0
    runuser -u "$run_as" -- test -x "$dir" && return 0
    local elsewhere
    elsewhere=$(mktemp -d /tmp/kelvo-cluster.XXXXXX) || die "cannot create a directory under /tmp"
    chmod 755 -- "$elsewhere"
    ln -sfn -- "$elsewhere" "$dir/nodes.d"
    say "the $run_as user cannot reach $dir: the nodes' data is in $elsewhere ($dir/nodes.d)"
}

# ---------------------------------------------------------------- processes

node_pid() {
    local nd
    nd=$(node_dir "$1")
    our_pid "$nd/mysqld.pid" "--pid-file=$nd/mysqld.pid"
}

proxy_pid() { our_pid "$proxy_pidfile" "$proxy_cfg"; }

# Sends TERM, waits, and kills what is still there after STOP_WAIT seconds.
end_process() {
    local pid=$1 what=$2
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 $((STOP_WAIT * 2))); do
        alive "$pid" || return 0
        sleep 0.5
    done
    echo "cluster.sh: $what (pid $pid) did not end within $STOP_WAIT s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do
        alive "$pid" || return 0
        sleep 0.5
    done
}

# ------------------------------------------------------------------- ports

# Chooses every port afresh (only while nothing of the cluster runs): per
# node the client port, the group port, the incremental-transfer port and
# the state-transfer port; and HAProxy's port.
choose_ports() {
    local taken="" tmp n kind port
    tmp=$(mktemp "$dir/ports.XXXXXX")
    for n in "${NODES[@]}"; do
        for kind in PORT GROUP IST SST; do
            port=$(free_port "$taken") || die "no free port found outside the kernel's ephemeral port range"
            taken+=" $port"
            echo "${n}_$kind=$port" >>"$tmp"
        done
    done
    port=$(free_port "$taken") || die "no free port found outside the kernel's ephemeral port range"
    echo "PROXY_PORT=$port" >>"$tmp"
    mv -f -- "$tmp" "$portsfile"
    load_ports
}

load_ports() {
    [ -f "$portsfile" ] || die "$portsfile is missing while part of the cluster runs; stop it first"
    # shellcheck disable=SC1090
    . "$portsfile"
    local n
    for n in "${NODES[@]}"; do
        for kind in PORT GROUP IST SST; do
            local var=${n}_$kind
            [ -n "${!var:-}" ] || die "$portsfile lacks $var"
        done
    done
    [ -n "${PROXY_PORT:-}" ] || die "$portsfile lacks PROXY_PORT"
}

port_of() { local var=${1}_$2; echo "${!var}"; }

# ------------------------------------------------------------------- nodes

admin() {
    local nd
    nd=$(node_dir "$1")
    shift
    mariadb --no-defaults --socket="$nd/mysqld.sock" -u"$os_user" --connect-timeout=5 -N -B "$@"
}

ping_node() {
    local nd
    nd=$(node_dir "$1")
    mariadb-admin --no-defaults --socket="$nd/mysqld.sock" -u"$os_user" --connect-timeout=2 ping >/dev/null 2>&1
}

# Prints "<cluster status> <local state>", e.g. "Primary 4" for a synced
# node of the primary component.
node_state() {
    admin "$1" -e "SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_cluster_status', 'wsrep_local_state')" \
        2>/dev/null | sort | awk '{ printf "%s ", $2 } END { print "" }' | sed 's/ $//'
}

provider() {
    local p
    for p in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so; do
        [ -f "$p" ] && { echo "$p"; return 0; }
    done
    die "the Galera provider (libgalera_smm.so) is not installed; run scripts/deps.sh --cluster"
}

# The options of node $1, without the ones that say how it joins.
node_opts() {
    local n=$1 nd addresses="" m index
    nd=$(node_dir "$n")
    index=${n#node}
    for m in "${NODES[@]}"; do
        addresses+="${addresses:+,}127.0.0.1:$(port_of "$m" GROUP)"
    done
    local -a opts=(--no-defaults "--datadir=$nd/data" "--tmpdir=$nd/tmp" "--socket=$nd/mysqld.sock" "--pid-file=$nd/mysqld.pid"
                   --bind-address=127.0.0.1 "--port=$(port_of "$n" PORT)" "--log-error=$nd/error.log"
                   --innodb-flush-log-at-trx-commit=2 --skip-log-bin --binlog-format=ROW
                   --innodb-buffer-pool-size=64M --innodb-log-file-size=16M
                   --innodb-autoinc-lock-mode=2 --default-storage-engine=InnoDB
                   --skip-name-resolve --character-set-server=utf8mb4
                   --collation-server=utf8mb4_general_ci --max-connections=500
                   --wsrep-on=ON "--wsrep-provider=$(provider)"
                   "--wsrep-cluster-name=kelvo-$(printf '%s' "$dir" | cksum | cut -d' ' -f1)"
                   "--wsrep-cluster-address=gcomm://$addresses" "--wsrep-node-name=$n"
                   "--wsrep-node-address=127.0.0.1:$(port_of "$n" GROUP)"
                   "--wsrep-node-incoming-address=127.0.0.1:$(port_of "$n" PORT)"
                   "--wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:$(port_of "$n" GROUP);ist.recv_addr=127.0.0.1:$(port_of "$n" IST);gcache.size=64M"
                   --wsrep-sst-method=rsync "--wsrep-sst-receive-address=127.0.0.1:$(port_of "$n" SST)"
                   --wsrep-slave-threads=2
                   # Node k hands out only the keys k, k + 3, k + 6, ... (one
                   # series per node), so that two nodes never give the same
                   # key, even in the moment when a node whose sessions
                   # HAProxy cut still finishes a statement while the next
                   # node already takes writes. Fixed, unlike Galera's own
                   # spacing, which shifts with every change of membership.
                   --wsrep-auto-increment-control=OFF "--auto-increment-increment=${#NODES[@]}"
                   "--auto-increment-offset=$index")
    [ -n "$run_as" ] && opts+=("--user=$run_as")
    printf '%s\n' "${opts[@]}"
}

# The node directory belongs to the user the node runs as.
own_node_dir() {
    local nd
    nd=$(node_dir "$1")
    mkdir -p -- "$nd/tmp"
    touch -- "$nd/error.log"
    if [ -n "$run_as" ]; then
        chown -R "$run_as:$run_as" -- "$nd"
        runuser -u "$run_as" -- test -w "$nd" ||
            die "the $run_as user cannot write $nd: every directory above it must be searchable by others"
    fi
}

data_ready() { [ -f "$(node_dir "$1")/data/mysql/global_priv.frm" ]; }

initialise() {
    local nd
    nd=$(node_dir "$1")
    mkdir -p -- "$nd"
    local -a opts=(--no-defaults "--datadir=$nd/data" --auth-root-authentication-method=socket
                   "--auth-root-socket-user=$os_user" --skip-test-db --skip-name-resolve)
    # No --user, as in db.sh: the installer would change the owner of
    # system-wide plugin files. The directory is handed over afterwards.
    # A temporary directory of its own, as in db.sh.
    mkdir -p -- "$nd/tmp"
    if ! TMPDIR=$nd/tmp mariadb-install-db "${opts[@]}" >"$nd/install.log" 2>&1; then
        install_failure "$nd/install.log"
        die "mariadb-install-db failed for $1 (see $nd/install.log)"
    fi
}

grastate() { echo "$(node_dir "$1")/data/grastate.dat"; }

# Prints the field $2 (uuid, seqno, safe_to_bootstrap) of node $1's saved
# state, or nothing.
saved() {
    local f
    f=$(grastate "$1")
    [ -f "$f" ] || return 0
    sed -n "s/^$2:[[:space:]]*//p" "$f" | head -n 1
}

set_safe_to_bootstrap() {
    local f
    f=$(grastate "$1")
    [ -f "$f" ] && sed -i "s/^safe_to_bootstrap:.*/safe_to_bootstrap: $2/" "$f"
    return 0
}

# After a crash the saved state has no position (seqno -1): the node's
# storage engine knows it. Prints "uuid:seqno", or nothing when there is
# nothing to recover.
recover_position() {
    local n=$1 nd seqno log
    nd=$(node_dir "$n")
    seqno=$(saved "$n" seqno)
    [ "$seqno" = "-1" ] || return 0
    log=$nd/recover.log
    : >"$log"
    [ -n "$run_as" ] && chown "$run_as:$run_as" -- "$log"
    local -a opts
    mapfile -t opts < <(node_opts "$n")
    if ! mariadbd "${opts[@]}" --wsrep-recover "--log-error=$log" "--pid-file=$nd/recover.pid" \
            </dev/null >>"$log" 2>&1; then
        tail -n 20 -- "$log" >&2
        die "the position of $n could not be recovered (see $log)"
    fi
    sed -n 's/.*WSREP: Recovered position:[[:space:]]*//p' "$log" | tail -n 1
}

started_pids=()

# Starts node $1; $2 = "bootstrap" starts a new primary component from it.
launch() {
    local n=$1 how=${2:-join} nd position
    nd=$(node_dir "$n")
    own_node_dir "$n"
    rm -f -- "$nd/mysqld.pid" "$nd/mysqld.sock"
    position=$(recover_position "$n")
    local -a opts
    mapfile -t opts < <(node_opts "$n")
    [ -n "$position" ] && opts+=("--wsrep-start-position=$position")
    [ "$how" = bootstrap ] && opts+=(--wsrep-new-cluster)
    # Detached from the caller's session and output, so that whoever
    # started us (ctest) does not wait for the node to end.
    setsid mariadbd "${opts[@]}" </dev/null >>"$nd/error.log" 2>&1 &
    started_pids+=("$!")
    eval "launched_$n=$!"
}

# Waits until node $1 answers and is a synced member of the primary component.
wait_synced() {
    local n=$1 var pid state=""
    var=launched_$n
    pid=${!var:-}
    local start=$SECONDS
    while [ $((SECONDS - start)) -lt "$START_WAIT" ]; do
        if ping_node "$n"; then
            state=$(node_state "$n")
            [ "$state" = "Primary 4" ] && return 0
        fi
        if [ -n "$pid" ] && ! alive "$pid"; then
            echo "cluster.sh: $n ended while starting; end of its log:" >&2
            tail -n 30 -- "$(node_dir "$n")/error.log" >&2
            exit 1
        fi
        sleep 0.5
    done
    echo "cluster.sh: $n is not synced after $START_WAIT s (state: ${state:-no answer}); end of its log:" >&2
    tail -n 30 -- "$(node_dir "$n")/error.log" >&2
    exit 1
}

stop_node() {
    local pid
    pid=$(node_pid "$1") || return 0
    end_process "$pid" "$1"
    rm -f -- "$(node_dir "$1")/mysqld.pid"
}

# The node to start a new primary component from when none runs: the one
# that left last (safe_to_bootstrap), else the one with the highest position.
bootstrap_node() {
    local n best="" best_seqno=-2 seqno position
    for n in "${NODES[@]}"; do
        data_ready "$n" || continue
        if [ "$(saved "$n" safe_to_bootstrap)" = 1 ]; then
            echo "$n"
            return 0
        fi
    done
    for n in "${NODES[@]}"; do
        data_ready "$n" || continue
        seqno=$(saved "$n" seqno)
        if [ "$seqno" = "-1" ]; then
            position=$(recover_position "$n") || return 1
            seqno=${position##*:}
        fi
        [ -n "$seqno" ] || seqno=-1
        if [ "$seqno" -gt "$best_seqno" ]; then
            best=$n
            best_seqno=$seqno
        fi
    done
    [ -n "$best" ] || return 1
    set_safe_to_bootstrap "$best" 1
    echo "$best"
}

# A new cluster: node1 is initialised and bootstrapped once to get a cluster
# identity, then stopped; the others start from a copy of its data and so
# join without a state transfer.
fresh_cluster() {
    local n nd1
    nd1=$(node_dir node1)
    initialise node1
    launch node1 bootstrap
    wait_synced node1
    stop_node node1
    for n in node2 node3; do
        local nd
        nd=$(node_dir "$n")
        rm -rf -- "$nd/data"
        mkdir -p -- "$nd"
        cp -a -- "$nd1/data" "$nd/data"
        rm -f -- "$nd/data/galera.cache" "$nd/data/gvwstate.dat"
        set_safe_to_bootstrap "$n" 0
    done
}

# ----------------------------------------------------------------- HAProxy

write_proxy_files() {
    local tmp n
    tmp=$(mktemp "$dir/check-node.XXXXXX")
    {
        echo '#!/bin/sh'
        echo '# HAProxy runs this to check one node (HAPROXY_SERVER_NAME): healthy while'
        echo '# the node is in the primary component and synced (4) or donating state to'
        echo '# a rejoining node (2); joining, joined or cut-off nodes get no traffic.'
        echo 'case "$HAPROXY_SERVER_NAME" in'
        for n in "${NODES[@]}"; do
            printf "    %s) socket='%s' ;;\n" "$n" "$(node_dir "$n")/mysqld.sock"
        done
        echo '    *) exit 1 ;;'
        echo 'esac'
        printf "state=\$(mariadb --no-defaults --socket=\"\$socket\" -u'%s' --connect-timeout=5 -N -B -e \\\\\n" "$os_user"
        echo "    \"SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_cluster_status', 'wsrep_local_state')\" \\"
        echo "    2>/dev/null | sort | tr '\\t\\n' '  ') || exit 1"
        echo 'case "$state" in'
        echo '    "wsrep_cluster_status Primary wsrep_local_state 4 "|"wsrep_cluster_status Primary wsrep_local_state 2 ") exit 0 ;;'
        echo 'esac'
        echo 'exit 1'
    } >"$tmp"
    chmod 755 "$tmp"
    mv -f -- "$tmp" "$check_script"

    tmp=$(mktemp "$dir/haproxy.XXXXXX")
    cat >"$tmp" <<EOF
# One address for the cluster, one node serving at a time, so there is one
# writer: a node's row locks do not reach the others, and checks that hold
# on one server hold only while every session is on one node.
global
    external-check
    insecure-fork-wanted
    # One thread: with several, this HAProxy version aborts (a thread-mask
    # assertion) when live traffic marks a server down while external checks
    # run.
    nbthread 1
    maxconn 4000
    stats socket $proxy_socket mode 600 level user

defaults
    mode tcp
    timeout connect 3s
    timeout client 8h
    timeout server 8h
    timeout check 5s
    # A refused connection is tried again, a second later, on the server
    # chosen then: enough tries for a dead node's checks to take it out
    # meanwhile (see default-server).
    retries 5
    option redispatch 1

listen kelvo_mysql
    bind 127.0.0.1:$PROXY_PORT
    # Every session goes to the node the last one went to (one entry, one
    # key for all) while that node is healthy, node1 first; when it is out,
    # to node1 if healthy, else the first healthy backup, and the entry
    # follows. A node that comes back (node1 too) takes nothing over: the
    # sessions never split between the node serving and the one returning.
    # The table holds one key, but each connection being made holds an entry
    # of its own until it is stored, and a full table drops the key to make
    # room, after which connections are balanced anew (to node1, back after
    # a loss): room for more connections than maxconn allows at once.
    balance first
    stick-table type integer size 8k
    stick on int(1)
    option external-check
    external-check path "/usr/bin:/bin"
    external-check command $check_script
    # A failed connection has the node checked at once and then every half
    # second (fastinter): three failed checks take it out, about 1.5 s after
    # a node died, and the connections tried again go to the next node. The
    # failure itself does not take the node out: that would cut the
    # connections being made to it too, which are about to be tried again.
    # A node taken out has its sessions cut, so that none stays on it while
    # new ones go to the next node, and none on a node that left the primary
    # component.
    default-server check inter 1s fastinter 500ms fall 3 rise 2 observe layer4 error-limit 1 on-error fastinter on-marked-down shutdown-sessions
    server node1 127.0.0.1:$(port_of node1 PORT)
    server node2 127.0.0.1:$(port_of node2 PORT) backup
    server node3 127.0.0.1:$(port_of node3 PORT) backup
EOF
    mv -f -- "$tmp" "$proxy_cfg"
}

proxy_answers() {
    mariadb-admin --no-defaults -h 127.0.0.1 -P "$PROXY_PORT" --protocol=tcp --connect-timeout=3 ping \
        >/dev/null 2>&1
}

start_proxy() {
    local pid
    if pid=$(proxy_pid); then
        :
    else
        command -v haproxy >/dev/null || die "haproxy is not installed; run scripts/deps.sh --cluster"
        write_proxy_files
        haproxy -c -q -f "$proxy_cfg" || die "HAProxy refuses $proxy_cfg"
        # In the foreground of a detached session, so that its warnings (a
        # node taken out or back) go to haproxy.log.
        setsid haproxy -db -f "$proxy_cfg" </dev/null >>"$dir/haproxy.log" 2>&1 &
        pid=$!
        echo "$pid" >"$proxy_pidfile"
        started_pids+=("$pid")
    fi
    local start=$SECONDS
    while [ $((SECONDS - start)) -lt "$PROXY_WAIT" ]; do
        proxy_answers && return 0
        if ! alive "$pid"; then
            tail -n 20 -- "$dir/haproxy.log" >&2
            die "HAProxy ended while starting (see $dir/haproxy.log)"
        fi
        sleep 0.5
    done
    die "HAProxy on port $PROXY_PORT does not reach a node after $PROXY_WAIT s (see $dir/haproxy.log)"
}

# ------------------------------------------------------------ account, env

# Creates the account (replicated to every node) and writes DIR/env. The
# password travels on stdin only, never on a command line.
setup_account() {
    local on=$1
    local user=${KELVO_DB_USER:-}
    local password=${KELVO_DB_PASSWORD:-}
    [ -n "$user" ] || user=kelvo
    [ -n "$password" ] || password=$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')
    case "$user$password" in
        *$'\n'*|*$'\r'*) die "KELVO_DB_USER and KELVO_DB_PASSWORD must be single lines" ;;
    esac
    local u p h sql=""
    u=$(sql_quote "$user")
    p=$(sql_quote "$password")
    for h in "'127.0.0.1'" "'localhost'"; do
        sql+="CREATE OR REPLACE USER $u@$h IDENTIFIED BY $p;"$'\n'
        sql+="GRANT ALL PRIVILEGES ON *.* TO $u@$h;"$'\n'
    done
    printf '%s' "$sql" | admin "$on" || die "cannot create the account $user"

    local tmp
    tmp=$(umask 077 && mktemp "$dir/env.XXXXXX")
    {
        echo "KELVO_DB_HOST=127.0.0.1"
        echo "KELVO_DB_PORT=$PROXY_PORT"
        echo "KELVO_DB_USER=$(sh_quote "$user")"
        echo "KELVO_DB_PASSWORD=$(sh_quote "$password")"
    } >"$tmp"
    chmod 600 "$tmp"
    mv -f -- "$tmp" "$envfile"
}

write_nodes() {
    local tmp n
    tmp=$(mktemp "$dir/nodes.XXXXXX")
    for n in "${NODES[@]}"; do
        printf '%s 127.0.0.1 %s %s\n' "$n" "$(port_of "$n" PORT)" "$(node_dir "$n")" >>"$tmp"
    done
    chmod 644 "$tmp"
    mv -f -- "$tmp" "$nodesfile"
}

# ----------------------------------------------------------------- actions

# On a failed start, the processes this start launched are stopped again.
abandon() {
    local pid
    for pid in "${started_pids[@]}"; do
        alive "$pid" && kill -KILL "$pid" 2>/dev/null
    done
    return 0
}

start() {
    mkdir -p -- "$dir_arg"
    set_paths "$dir_arg"
    reachable_node_root
    local root_of_nodes
    root_of_nodes=$(node_root)
    [ $((${#root_of_nodes} + 20)) -le 107 ] ||
        die "the directory $root_of_nodes is too long for the nodes' socket paths"
    [ ${#proxy_socket} -le 107 ] || die "the directory $dir is too long for HAProxy's socket path"
    command -v mariadbd >/dev/null || die "mariadbd is not installed; run scripts/deps.sh --cluster"
    command -v rsync >/dev/null || die "rsync is not installed; run scripts/deps.sh --cluster"
    command -v haproxy >/dev/null || die "haproxy is not installed; run scripts/deps.sh --cluster"
    provider >/dev/null
    [ -z "$run_as" ] || id -u "$run_as" >/dev/null 2>&1 || die "the user $run_as does not exist"

    local n running=() down=() began=$SECONDS
    for n in "${NODES[@]}"; do
        if node_pid "$n" >/dev/null; then running+=("$n"); else down+=("$n"); fi
    done
    trap abandon EXIT

    local fresh=0
    if [ ${#running[@]} -eq 0 ]; then
        # Nothing runs: HAProxy (if left over) goes too, and every port is
        # chosen afresh.
        local pid
        if pid=$(proxy_pid); then end_process "$pid" HAProxy; fi
        choose_ports
        if ! data_ready node1 && ! data_ready node2 && ! data_ready node3; then
            say "creating a new cluster in $dir"
            fresh_cluster
        fi
        local first
        first=$(bootstrap_node) || die "no node of $dir has data to start from"
        launch "$first" bootstrap
        wait_synced "$first"
        for n in "${NODES[@]}"; do
            [ "$n" = "$first" ] && continue
            data_ready "$n" || initialise "$n"
            launch "$n"
        done
        for n in "${NODES[@]}"; do wait_synced "$n"; done
        setup_account "$first"
        fresh=1
    else
        load_ports
        for n in "${down[@]}"; do
            data_ready "$n" || initialise "$n"
            launch "$n"
        done
        for n in "${down[@]}"; do wait_synced "$n"; done
    fi

    start_proxy
    [ -f "$envfile" ] || setup_account "${running[0]:-node1}"
    write_nodes
    trap - EXIT
    if [ $fresh -eq 1 ]; then
        say "three nodes and HAProxy on 127.0.0.1:$PROXY_PORT ready in $((SECONDS - began)) s"
    elif [ ${#down[@]} -gt 0 ]; then
        say "${down[*]} rejoined in $((SECONDS - began)) s"
    fi
}

stop() {
    [ -d "$dir_arg" ] || return 0
    set_paths "$dir_arg"
    local pid n pids=()
    if pid=$(proxy_pid); then end_process "$pid" HAProxy; fi
    rm -f -- "$proxy_pidfile" "$proxy_socket"
    # All but the last running node leave together; the last one to leave
    # is the one the next start bootstraps from.
    local running=()
    for n in "${NODES[@]}"; do
        node_pid "$n" >/dev/null && running+=("$n")
    done
    [ ${#running[@]} -gt 0 ] || return 0
    local last=${running[0]}
    for n in "${running[@]:1}"; do
        stop_node "$n" &
        pids+=("$!")
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    stop_node "$last"
}

status() {
    [ -d "$dir_arg" ] || { echo "not running"; exit 1; }
    set_paths "$dir_arg"
    local n ok=0 state
    for n in "${NODES[@]}"; do
        if node_pid "$n" >/dev/null; then
            state=$(node_state "$n")
            case "$state" in
                "Primary 4") echo "$n: synced" ;;
                "") echo "$n: running, not answering"; ok=1 ;;
                *) echo "$n: running, state $state"; ok=1 ;;
            esac
        else
            echo "$n: not running"
            ok=1
        fi
    done
    if proxy_pid >/dev/null && [ -f "$portsfile" ]; then
        # shellcheck disable=SC1090
        . "$portsfile"
        if proxy_answers; then
            echo "haproxy: 127.0.0.1:$PROXY_PORT"
        else
            echo "haproxy: running, no node behind it"
            ok=1
        fi
    else
        echo "haproxy: not running"
        ok=1
    fi
    exit $ok
}

case "$action" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    *) usage ;;
esac
