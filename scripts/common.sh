# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# What scripts/demo and scripts/test share: where the tree is, and installing
# the Debian packages a fresh machine lacks.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Installs each named Debian package that is not installed yet (as root, or
# through sudo), after one package-list update.
install_packages() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "installing: ${missing[*]}"
    case " ${missing[*]}" in
    *:i386*)
        dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
        ;;
    esac
    $sudo apt-get -c "$root/scripts/apt-lock.conf" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -c "$root/scripts/apt-lock.conf" install -y -qq \
        "${missing[@]}" >/dev/null
}

# Adds each named Debian architecture that dpkg does not have yet as a
# foreign one, and updates the package lists once if it added any.
add_architectures() {
    local added= arch sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    for arch in "$@"; do
        [ "$arch" = "$(dpkg --print-architecture)" ] && continue
        dpkg --print-foreign-architectures | grep -qx "$arch" && continue
        $sudo dpkg --add-architecture "$arch"
        added=yes
    done
    [ -z "$added" ] || $sudo apt-get -c "$root/scripts/apt-lock.conf" update -qq
}

# Gives the user a range of 65536 subordinate user and group ids, where it
# has none: what a user namespace of its own (sbuild's and mmdebstrap's
# unshare mode) maps its ids onto.
add_subordinate_ids() {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    grep -q "^$1:" /etc/subuid 2>/dev/null || $sudo usermod --add-subuids 100000-165535 "$1"
    grep -q "^$1:" /etc/subgid 2>/dev/null || $sudo usermod --add-subgids 100000-165535 "$1"
}

# The GNU triplet of each Linux architecture that a toolchain file names,
# and its Debian architecture.
cross_triplets() {
    local toolchain
    for toolchain in "$root"/cmake/toolchains/*-linux-*.cmake; do
        basename "$toolchain" .cmake
    done
}
debian_architecture() {
    dpkg-architecture -f -t "$1" -qDEB_HOST_ARCH 2>/dev/null
}
# A fact that the toolchain file of a triplet states (debian_package, ...).
architecture_fact() {
    cmake -DTOOLCHAIN="$root/cmake/toolchains/$1.cmake" -DFACT="$2" \
        -P "$root/cmake/architecture_fact.cmake"
}
# The triplets whose Debian package is cross-built here.
debian_package_triplets() {
    local triplet
    for triplet in $(cross_triplets); do
        [ "$(architecture_fact "$triplet" debian_package)" = yes ] && echo "$triplet"
    done
    return 0
}

# The configure presets of CMakePresets.json, one a line.
configure_presets() {
    cmake --list-presets=configure | sed -n 's/^  "\([^"]*\)".*/\1/p'
}
