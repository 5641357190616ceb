# Sourced by scripts/deps: waits, within a bound, while another program holds the package lock.

# The process holding a POSIX lock on FILE (as /proc/locks shows it to any user); empty when none.
lock_holder() {
    local dev inode
    read -r dev inode < <(stat -c '%d %i' "$1" 2>/dev/null) || return 0
    [ -n "$inode" ] || return 0
    # /proc/locks names the file as major:minor:inode, the device numbers in hex.
    awk -v id="$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode")" \
        '$2 != "->" && $6 == id { print $5; exit }' /proc/locks
}

package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
               /var/cache/apt/archives/lock)

# The process holding one of the lock files (apt's and dpkg's when none are named), and the file,
# as "PID FILE"; empty when none is held.
package_lock_holder() {
    local file holder
    [ $# -gt 0 ] || set -- "${package_locks[@]}"
    for file in "$@"; do
        holder=$(lock_holder "$file")
        [ -z "$holder" ] || { echo "$holder $file"; return 0; }
    done
}

# wait_for_package_lock SECONDS [FILE...]: returns once no program holds apt's or dpkg's locks (or
# the files named), or fails after SECONDS with a message naming the holder.
wait_for_package_lock() {
    local limit=$1 waited=0 holder file told=
    shift
    while :; do
        holder=
        read -r holder file < <(package_lock_holder "$@") || true
        [ -n "$holder" ] || return 0
        if [ -z "$told" ]; then
            echo "scripts/deps: another program holds the package lock ($file):" \
                 "$(tr '\0' ' ' <"/proc/$holder/cmdline" 2>/dev/null | sed 's/ $//')" "(process $holder)" >&2
            echo "scripts/deps: waiting up to $limit s for it to finish (KELD_APT_LOCK_WAIT)" >&2
            told=1
        fi
        if [ "$waited" -ge "$limit" ]; then
            echo "scripts/deps: the package lock is still held after $limit s; try again when" \
                 "process $holder has finished" >&2
            return 1
        fi
        sleep 2
        waited=$((waited + 2))
    done
}
