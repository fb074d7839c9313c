#!/usr/bin/env bash
# Runs a command on a /usr from which the development packages of libtx's
# dependencies are gone: headers, link-time libraries, pkg-config and CMake
# files of libpng, libjpeg, zlib and SDL2, as on a machine that has only
# their run-time packages. The files are whited out of an overlay of /usr in
# a mount namespace of the command's own, so nothing changes for any other
# process.
#
#   tests/install/without-dev-packages.sh <command> [arguments]
#
# Exits with the command's status, or with 125 and the reason when the
# place cannot be made here (it needs root, unshare, overlayfs and dpkg).
set -euo pipefail

packages=(libpng-dev libjpeg62-turbo-dev zlib1g-dev libsdl2-dev)

cannot() {
  echo "without-dev-packages.sh: $*" >&2
  exit 125
}

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || cannot "needs root"
  command -v dpkg-query > /dev/null || cannot "needs dpkg"
  command -v unshare > /dev/null || cannot "needs unshare"
  # The overlay's layers live in a file system of the namespace, mounted on
  # this empty folder; the marker says that the place was made.
  layers=$(mktemp -d)
  made=$(mktemp)
  status=0
  unshare --mount --propagation private "$0" --inside "$layers" "$made" "$@" || status=$?
  [ -s "$made" ] || status=125
  rmdir "$layers"
  rm -f "$made"
  exit $status
fi
layers=$2
made=$3
shift 3
trap 'cannot "the overlay of /usr cannot be made"' ERR

# The files of the packages that are installed, directories left in place.
hidden=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || continue
  while read -r file; do
    if [[ $file == /usr/* ]] && [ ! -d "$file" ] && { [ -e "$file" ] || [ -L "$file" ]; }; then
      hidden+=("$file")
    fi
  done < <(dpkg-query -L "$package")
done

mount -t tmpfs tmpfs "$layers"
mkdir -p "$layers/upper" "$layers/work"
folders=()
for file in "${hidden[@]}"; do
  folder=${file%/*}
  folders+=("$layers/upper${folder#/usr}")
done
[ ${#folders[@]} -eq 0 ] || mkdir -p "${folders[@]}"
for file in "${hidden[@]}"; do
  # A character device 0:0 in the upper layer hides the lower file.
  mknod "$layers/upper${file#/usr}" c 0 0
done
mount -t overlay overlay -o "lowerdir=/usr,upperdir=$layers/upper,workdir=$layers/work" /usr

for file in /usr/include/png.h /usr/include/zlib.h /usr/include/jpeglib.h; do
  [ ! -e "$file" ] || cannot "$file is still there"
done
trap - ERR
echo made > "$made"
exec "$@"
