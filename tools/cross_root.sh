#!/usr/bin/env bash
# tools/cross_root.sh ROOT make ARCH PACKAGE...
#   Makes ROOT, a minimal Debian tree of this machine's release and
#   architecture, once, and installs PACKAGE... in it, with ARCH (arm64,
#   armhf) added as a second architecture, and `apt-get upgrade` first.
#   Packages that name no architecture are ROOT's own (amd64); write
#   libsdl2-dev:ARCH for the libraries of the cross build.
# tools/cross_root.sh ROOT run DIR COMMAND...
#   Runs COMMAND in ROOT as root, with DIR of this machine at the same path
#   inside and as the working directory.
#
# The tree is the cross build's sysroot (its headers and libraries), the
# library tree that qemu-user starts the cross-built programs from, and
# where the Debian package is made: dpkg-shlibdeps finds its Depends only
# in the dpkg database that installed the libraries. Adding an architecture
# on this machine itself would first upgrade its own C library and more,
# to versions matching the archive's; a tree of its own starts from them.
#
# Needs root (debootstrap, chroot, mounts) and Debian's archive. Every mount
# is made in a mount namespace of the command's own, so none outlives it and
# the tree may be removed with rm -rf at any time (rm -rf --one-file-system
# in any case).
set -euo pipefail
usage() {
  echo "usage: tools/cross_root.sh ROOT make ARCH PACKAGE... | ROOT run DIR COMMAND..." >&2
  exit 2
}
[ $# -ge 3 ] || usage
root=$(realpath -m -- "$1")
what=$2
shift 2
if [ "$(id -u)" -ne 0 ]; then
  echo "cross_root.sh: needs root (debootstrap and chroot)" >&2
  exit 1
fi

# In a mount namespace of its own: proc, and DIR (if given) at its own path.
in_tree() {
  local dir=$1
  shift
  unshare --mount --propagation private -- sh -ec '
    root=$1 dir=$2
    shift 2
    mount -t proc proc "$root/proc"
    if [ -n "$dir" ]; then
      mkdir -p "$root$dir"
      mount --bind "$dir" "$root$dir"
    fi
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/sh -c "cd \"\$0\" && exec \"\$@\"" \
      "${dir:-/}" "$@"
' sh "$root" "$dir" "$@"
}

case "$what" in
  make)
    arch=$1
    shift
    log=$root.log
    mkdir -p "$(dirname "$root")"
    if [ ! -f "$root/.made" ]; then
      . /etc/os-release
      rm -rf --one-file-system -- "$root"
      echo "cross_root.sh: making a minimal Debian $VERSION_CODENAME tree in $root (log: $log)"
      if ! debootstrap --variant=minbase "$VERSION_CODENAME" "$root" >"$log" 2>&1; then
        tail -n 5 "$log" >&2
        echo "cross_root.sh: debootstrap failed; the whole log is $log" >&2
        exit 1
      fi
      touch "$root/.made"
    fi
    missing=()
    for p in "$@"; do
      in_tree "" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || exit 0
    echo "cross_root.sh: installing ${#missing[@]} packages in $root: ${missing[*]}"
    if ! in_tree "" sh -ec '
        dpkg --add-architecture "$0"
        apt-get update -q
        apt-get upgrade -y -q
        apt-get install -y -q --no-install-recommends "$@"' "$arch" "${missing[@]}" >>"$log" 2>&1
    then
      tail -n 5 "$log" >&2
      echo "cross_root.sh: the packages could not be installed in $root; the whole log is $log" >&2
      exit 1
    fi
    ;;
  run)
    dir=$(realpath -- "$1")
    shift
    [ $# -gt 0 ] || usage
    in_tree "$dir" "$@"
    ;;
  *) usage ;;
esac
