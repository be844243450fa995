# Shared by the scripts in this folder. Sourcing it moves to the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Installs those of the named Debian packages that are missing.
require_packages() {
    local package missing=() sudo=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing missing packages: ${missing[*]}"
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Installs what a preset needs, then configures it.
configure_preset() {
    local packages=(cmake ninja-build g++ binutils googletest)
    case $1 in
    clang) packages+=(clang libc++-dev libc++abi-dev) ;;
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user) ;;
    esac
    require_packages "${packages[@]}"
    cmake --preset "$1" --log-level=WARNING >/dev/null
}
