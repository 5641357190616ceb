# Sourced by scripts/demo and scripts/test: whether a TCP port on 127.0.0.1 is free for a server.
# Needs no package beyond Debian's essential ones (perl-base); without perl it falls back to
# trying to connect, which misses a port held by another program's outgoing connection.

# port_bindable PORT: true when a server could listen on 127.0.0.1:PORT now: a socket bound there
# as the servers bind theirs (with SO_REUSEADDR, so a connection that has just ended is no
# obstacle) and made to listen. A port that another program listens on, has bound, or holds as the
# local end of a connection is not bindable.
port_bindable() {
    if command -v perl >/dev/null 2>&1; then
        perl -MSocket -e '
            socket(my $s, PF_INET, SOCK_STREAM, getprotobyname("tcp")) or exit 2;
            setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1) or exit 2;
            bind($s, sockaddr_in($ARGV[0], inet_aton("127.0.0.1"))) or exit 1;
            listen($s, 1) or exit 1;
            exit 0;' "$1"
        return
    fi
    ! timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

# port_taken PORT [CLUSTER_DIR]: true when no server of ours could listen on 127.0.0.1:PORT. A
# database cluster of scripts/refdb in CLUSTER_DIR that is running on that port is ours, and is
# reused.
port_taken() {
    local port=$1 cluster=${2:-} pid
    port_bindable "$port" && return 1
    if [ -n "$cluster" ] && [ "$(cat "$cluster/port" 2>/dev/null)" = "$port" ]; then
        pid=$(head -n 1 "$cluster/data/postmaster.pid" 2>/dev/null) || true
        [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && return 1
    fi
    return 0
}

# port_owner PORT: "program (pid N)" that listens on or holds the port, when ss may say so; empty
# otherwise.
port_owner() {
    command -v ss >/dev/null 2>&1 || return 0
    ss -Hatnp "sport = :$1" 2>/dev/null | sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -n 1
}

# ephemeral_range: "LOW HIGH", the ports the system hands out to outgoing connections; empty when
# it cannot be read.
ephemeral_range() {
    local low high
    read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || return 0
    [[ $low =~ ^[0-9]+$ && $high =~ ^[0-9]+$ ]] && echo "$low $high"
}
