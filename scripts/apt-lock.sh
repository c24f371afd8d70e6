# shellcheck shell=bash
# Waiting for another apt or dpkg to finish before using apt (sourced, not run).
# apt alone stops at once on a held lock (apt-get update always, install unless told to wait),
# and when told to wait it repeats its notice every second.

# How long another package manager may hold its locks before we give up.
apt_lock_wait_seconds=600
# Set once the wait has been announced, so that a second wait says nothing more.
apt_lock_announced=
# Options that make apt itself wait for the dpkg lock, for one taken after we looked.
apt_lock_options=(-o "DPkg::Lock::Timeout=$apt_lock_wait_seconds")

# "PID" of a process holding one of apt's or dpkg's locks, or nothing. Read from /proc/locks,
# which needs no rights, by each lock file's device and inode.
apt_lock_holder() {
    local file ids major minor inode
    [[ -r /proc/locks ]] || return 0
    for file in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
            /var/cache/apt/archives/lock; do
        ids=$(stat -L -c '%Hd %Ld %i' "$file" 2>/dev/null) || continue
        read -r major minor inode <<<"$ids"
        awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
            '$2 == "POSIX" && $6 == id { print $5; found = 1; exit } END { exit !found }' \
            /proc/locks && return 0
    done
    return 0
}

# Returns once no package manager holds the locks; says so once if it has to wait, and fails
# after apt_lock_wait_seconds. WHO names the caller in the messages.
wait_for_apt_lock() {
    local who=$1 holder waited=0 name
    holder=$(apt_lock_holder)
    [[ -n "$holder" ]] || return 0
    name=$(cat "/proc/$holder/comm" 2>/dev/null || echo "?")
    [[ -n "$apt_lock_announced" ]] ||
        echo "$who: another package manager ($name, process $holder) holds the dpkg lock;" \
             "waiting up to $((apt_lock_wait_seconds / 60)) minutes for it"
    apt_lock_announced=1
    while [[ -n "$holder" ]]; do
        if [[ $waited -ge $apt_lock_wait_seconds ]]; then
            echo "$who: the dpkg lock is still held after $waited s" \
                 "(process $holder); giving up" >&2
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
        holder=$(apt_lock_holder)
    done
}
