#!/bin/sh
# Runs a test program with a /dev/shm of its own: a private mount namespace with a fresh tmpfs on
# /dev/shm, and a runtime folder of its own in it (XDG_RUNTIME_DIR, mode 0700), where the hub
# blocks live. Inside, the hub names lead to the test's own blocks, never to those of a plug-in
# session the user has open (nor into the user's real runtime folder), and whatever the test
# leaves there (the blocks of peer processes it killed) is gone with the namespace when its last
# process ends. Nothing outside sees inside. Tests of the fallback to /dev/shm unset the variable.
#
# As root a mount namespace is enough; any other user first maps themselves to root in a user
# namespace of their own (which needs unprivileged user namespaces).
#
#   with-private-shm.sh PROGRAM [ARGUMENT...]
set -eu

# Already inside one: a test that means to start a program in a namespace of its own clears this.
if [ "${HALVERNIX_PRIVATE_SHM:-}" = 1 ]; then
    exec "$@"
fi

if [ "$(id -u)" -eq 0 ]; then
    isolate="unshare --mount"
else
    isolate="unshare --mount --map-root-user"
fi

if ! $isolate sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    echo "with-private-shm.sh: cannot give the test a /dev/shm of its own ($isolate failed)." >&2
    echo "Tests must not share the user's /dev/shm: run them as root, or allow unprivileged user" >&2
    echo "namespaces (sysctl kernel.unprivileged_userns_clone=1 / user.max_user_namespaces)." >&2
    exit 1
fi

export HALVERNIX_PRIVATE_SHM=1
exec $isolate sh -c 'mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm && mkdir -m 0700 /dev/shm/runtime &&
    XDG_RUNTIME_DIR=/dev/shm/runtime && export XDG_RUNTIME_DIR && exec "$@"' with-private-shm.sh "$@"
