#!/bin/sh
# Installs every Debian package Skylumen needs to build, run and test.
# Does nothing when all of them are already present.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config
libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev zlib1g-dev libexiv2-dev
libfreetype-dev libfontconfig-dev fonts-dejavu-core
libgtk-3-dev libinih-dev libx11-dev
googletest libgtest-dev libbenchmark-dev
xvfb xauth x11-utils x11-xserver-utils xdotool xclip wmctrl openbox imagemagick python3 python3-cairo python3-xlib
clang libclang-rt-14-dev libjpeg-turbo-progs libvips-tools lld
desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl man-db groff-base"
missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
if [ -z "$missing" ]; then
    exit 0
fi
echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
