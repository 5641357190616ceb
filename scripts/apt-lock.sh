# Sourced by scripts/deps and scripts/windows: which packages are missing, and installing them while
# waiting, within a bound, for another program that holds the package lock. Messages name the
# script in apt_lock_who (default scripts/deps).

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
            echo "${apt_lock_who:-scripts/deps}: another program holds the package lock ($file):" \
                 "$(tr '\0' ' ' <"/proc/$holder/cmdline" 2>/dev/null | sed 's/ $//')" "(process $holder)" >&2
            echo "${apt_lock_who:-scripts/deps}: waiting up to $limit s for it to finish (KELD_APT_LOCK_WAIT)" >&2
            told=1
        fi
        if [ "$waited" -ge "$limit" ]; then
            echo "${apt_lock_who:-scripts/deps}: the package lock is still held after $limit s; try again when" \
                 "process $holder has finished" >&2
            return 1
        fi
        sleep 2
        waited=$((waited + 2))
    done
}

# apt_get SECONDS ARG...: apt-get ARG... as root, waiting up to SECONDS for the package locks.
# apt-get waits for dpkg's lock by itself (DPkg::Lock::Timeout), not for that of the package lists:
# a run that lost the race for a lock waits and tries again.
apt_get() {
    local limit=$1 try sudo=
    shift
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    for try in 1 2 3; do
        wait_for_package_lock "$limit" || return 1
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$limit" "$@" && return 0
        [ -n "$(package_lock_holder)" ] || return 1
    done
    return 1
}

# missing_packages PACKAGE...: those of the packages that are not installed, one a line.
missing_packages() {
    local installed p
    installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "$@" 2>/dev/null |
                awk '$1 == "installed" { print $2 }') || true
    for p in "$@"; do
        grep -qx -- "$p" <<<"$installed" || echo "$p"
    done
}
