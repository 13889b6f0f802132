#!/usr/bin/env bash
# Builds the compression and archive libraries Tabrix links, static, for
# 64-bit Windows with Debian's mingw-w64, from Debian's own source packages
# (bzip2, xz-utils, libzstd, libarchive; zlib is Debian's libz-mingw-w64-dev),
# into PREFIX/lib and PREFIX/include:
#
#   cmake/windows_libraries.sh PREFIX
#
# The sources come through apt-get source with a deb-src entry made from the
# machine's own deb entries, in a scratch folder: the system's apt setup is
# not changed. A finished build leaves PREFIX/built, which names the source
# versions and this script's checksum; a later call with the same stamp does
# nothing, so the libraries are built once and kept between builds.
set -euo pipefail

prefix=${1:?usage: windows_libraries.sh PREFIX}
host=x86_64-w64-mingw32
packages=(bzip2 xz-utils libzstd libarchive)

for tool in "$host-gcc" "$host-ar" "$host-ranlib" apt-get dpkg-source make; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows_libraries.sh: $tool is missing (sudo apt-get install g++-mingw-w64-x86-64 dpkg-dev make)" >&2
    exit 1
  fi
done
if [ ! -f "/usr/$host/lib/libz.a" ]; then
  echo "windows_libraries.sh: zlib for mingw-w64 is missing (sudo apt-get install libz-mingw-w64-dev)" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# deb-src entries for every deb entry of the machine's sources, one-line and
# deb822 forms alike.
mkdir -p "$scratch/apt/sources.list.d" "$scratch/apt/lists/partial" "$scratch/apt/cache/archives/partial"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$scratch/apt/sources.list.d/machine.list"
fi
for list in /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$list" >>"$scratch/apt/sources.list.d/machine.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed 's/^Types: deb$/Types: deb-src/' "$sources" \
    >"$scratch/apt/sources.list.d/$(basename "$sources")"
done
apt_options=(-o "Dir::Etc::SourceList=/dev/null"
             -o "Dir::Etc::SourceParts=$scratch/apt/sources.list.d"
             -o "Dir::State::Lists=$scratch/apt/lists"
             -o "Dir::Cache=$scratch/apt/cache"
             -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq

# The versions apt would fetch, with this script's checksum: the stamp of
# the build.
versions=""
for package in "${packages[@]}"; do
  version=$(apt-cache "${apt_options[@]}" showsrc "$package" |
            awk '$1 == "Version:" { print $2 }' | sort -V | tail -n 1)
  versions+="$package $version"$'\n'
done
stamp="${versions}script $(sha256sum "$0" | cut -d' ' -f1)"
if [ -f "$prefix/built" ] && [ "$(cat "$prefix/built")" = "$stamp" ]; then
  exit 0
fi

echo "Building the Windows libraries from Debian's sources into $prefix" >&2
mkdir -p "$scratch/src"
(cd "$scratch/src" && apt-get "${apt_options[@]}" source -qq "${packages[@]}" >/dev/null 2>&1)
rm -rf "$prefix"
mkdir -p "$prefix/lib" "$prefix/include"
jobs=$(nproc)
source_of() { find "$scratch/src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# bzip2: its Makefile's static library alone.
(cd "$(source_of bzip2)" &&
  make -s CC="$host-gcc" AR="$host-ar" RANLIB="$host-ranlib" CFLAGS="-O2" libbz2.a >/dev/null &&
  cp libbz2.a "$prefix/lib/" && cp bzlib.h "$prefix/include/")

# xz: liblzma alone, with Windows threads.
(cd "$(source_of xz-utils)" &&
  ./configure -q --host="$host" --prefix="$prefix" --enable-static --disable-shared \
    --enable-threads=vista --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-scripts --disable-doc --disable-nls >/dev/null &&
  make -s -j"$jobs" -C src/liblzma install >/dev/null)

# zstd: its Makefile's static library.
(cd "$(source_of libzstd)" &&
  make -s -j"$jobs" -C lib CC="$host-gcc" AR="$host-ar" libzstd.a >/dev/null 2>&1 &&
  cp lib/libzstd.a "$prefix/lib/" && cp lib/zstd.h lib/zstd_errors.h lib/zdict.h "$prefix/include/")

# libarchive: the library alone, reading the four compressed formats through
# the libraries above (and zlib), without crypto, XML or iconv. The
# extracted sources' timestamps would ask for the autotools again: the
# generated files are taken as they are.
(cd "$(source_of libarchive)" &&
  CPPFLAGS="-I$prefix/include -I/usr/$host/include -DLZMA_API_STATIC" LDFLAGS="-L$prefix/lib" \
    ./configure -q --host="$host" --prefix="$prefix" --enable-static --disable-shared \
    --disable-bsdtar --disable-bsdcpio --disable-bsdcat --disable-acl --disable-xattr \
    --without-openssl --without-nettle --without-mbedtls --without-xml2 --without-expat \
    --without-lz4 --without-lzo2 --without-libb2 --without-cng --without-iconv \
    --with-zlib --with-bz2lib --with-lzma --with-zstd >/dev/null &&
  for have in HAVE_ZLIB_H HAVE_BZLIB_H HAVE_LZMA_H HAVE_ZSTD_H; do
    grep -q "^#define $have 1" config.h || { echo "libarchive: $have not found" >&2; exit 1; }
  done &&
  regenerate=(ACLOCAL=: AUTOCONF=: AUTOMAKE=: AUTOHEADER=:) &&
  make -s -j"$jobs" "${regenerate[@]}" libarchive.la >/dev/null &&
  make -s "${regenerate[@]}" install-libLTLIBRARIES install-includeHEADERS >/dev/null)

rm -f "$prefix"/lib/*.la
printf '%s' "$stamp" >"$prefix/built"
