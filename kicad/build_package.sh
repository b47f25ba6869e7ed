#!/usr/bin/env bash
# Builds the package for KiCad's Plugin and Content Manager in a fresh
# clone: the static Linux converter (build-dist), the 64-bit Windows one
# (build-win64, with MinGW-w64), then the zip beside them:
#   kicad/build_package.sh   # prints build-dist/quenlith-kicad-VERSION.zip
# Needs cmake, g++, g++-mingw-w64-x86-64-posix, python3 and rsvg-convert.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Each build folder is made once and brought up to date every time.
if [ ! -f build-dist/CMakeCache.txt ]; then
  cmake -S . -B build-dist -DQUENLITH_STATIC_RUNTIME=ON \
    -DQUENLITH_BUILD_TESTS=OFF -DQUENLITH_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-dist -j"$jobs" --target quenlith >/dev/null
if [ ! -f build-win64/CMakeCache.txt ]; then
  cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUENLITH_BUILD_TESTS=OFF -DQUENLITH_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-win64 -j"$jobs" --target quenlith >/dev/null
version=$(sed -n 's/^project(Quenlith VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
kicad/make_package.py --linux build-dist/quenlith \
  --windows build-win64/Quenlith.exe \
  --out "build-dist/quenlith-kicad-$version.zip"
