# Sourced by scripts/demo and scripts/test: whether a TCP port on 127.0.0.1 is already taken.
# Pure bash (no package needed yet): something accepts a connection there.

# port_taken PORT [CLUSTER_DIR]: true when another program listens on 127.0.0.1:PORT. A database
# cluster of scripts/refdb in CLUSTER_DIR that is running on that port is ours, and is reused.
port_taken() {
    local port=$1 cluster=${2:-} pid
    timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null || return 1
    if [ -n "$cluster" ] && [ "$(cat "$cluster/port" 2>/dev/null)" = "$port" ]; then
        pid=$(head -n 1 "$cluster/data/postmaster.pid" 2>/dev/null) || true
        [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && return 1
    fi
    return 0
}

# port_owner PORT: "program (pid N)" listening on the port, when ss may say so; empty otherwise.
port_owner() {
    command -v ss >/dev/null 2>&1 || return 0
    ss -Hltnp "sport = :$1" 2>/dev/null | sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -n 1
}
