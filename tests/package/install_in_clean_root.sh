#!/usr/bin/env bash
# Makes the Debian package in a build folder (build/default unless one is
# given), installs it with apt-get on a minimal Debian root that holds none
# of the libraries the program links, so that only the package's Depends can
# bring them, and runs it there: Tabrix --version, the lower-case link, and
# the propanal example, whose table must be the expected one byte for byte.
#
# Needs root (debootstrap and chroot) and Debian's mirror. The root made by
# debootstrap is kept under build/clean-root/ and used again by later runs;
# each run installs into a fresh copy of it, so that every run starts clean,
# and keeps the packages apt fetched for the next one. Exits non-zero when
# any step fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build_dir=$(cd "${1:-build/default}" && pwd)

# The release the package was built on, whose libraries it was linked with.
suite=bookworm
if [ -r /etc/os-release ] && . /etc/os-release && [ "${ID:-}" = debian ] && [ -n "${VERSION_CODENAME:-}" ]; then
  suite=$VERSION_CODENAME
fi
cache=$source_dir/build/clean-root
pristine=$cache/$suite
root=$cache/$suite-run
package_dir=$cache/package
fetched=$cache/fetched-packages

step() { echo "-- $*"; }
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

step "the package (cpack -G DEB in $build_dir)"
rm -rf "$package_dir"
(cd "$build_dir" && cpack -G DEB -B "$package_dir" >/dev/null)
packages=("$package_dir"/tabrix_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || {
  echo "expected one tabrix_*.deb in $package_dir" >&2
  exit 1
}
package=${packages[0]}
dpkg-deb -f "$package" Package Version Depends

if [ ! -d "$pristine" ]; then
  # The mirror the host's apt takes this suite from, else debootstrap's own.
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v suite="$suite" '$2 == suite && $3 == "main" { print $1; exit }')
  step "a minimal $suite root (debootstrap, once)"
  rm -rf "$pristine.partial"
  mkdir -p "$cache"
  # Made under another name and renamed when complete, so that an
  # interrupted run is not taken for a root by the next one.
  debootstrap --variant=minbase "$suite" "$pristine.partial" ${mirror:+"$mirror"} >"$cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$cache/debootstrap.log" >&2
    exit 1
  }
  # Without the packages debootstrap fetched, every copy is quicker.
  chroot "$pristine.partial" apt-get clean
  mv "$pristine.partial" "$pristine"
fi

step "a fresh copy of the root"
rm -rf "$root"
cp -a "$pristine" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A minimal root holds zlib, bzip2, xz and zstd (dpkg and apt need them),
# not libarchive: the install must bring it.
if in_root dpkg-query -W -f '${Status}\n' libarchive13 2>/dev/null | grep -q ' installed$'; then
  echo "the clean root already holds libarchive13: it would not show a Depends that lacks it" >&2
  exit 1
fi
if [ -d "$fetched" ]; then
  cp "$fetched"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
fi

step "apt-get install ./$(basename "$package") in the root"
cp "$package" "$root/tmp/"
in_root apt-get update -qq
in_root sh -c "cd /tmp && apt-get install -y -qq --no-install-recommends ./$(basename "$package")" >"$cache/install.log" 2>&1 || {
  cat "$cache/install.log" >&2
  exit 1
}
mkdir -p "$fetched"
cp "$root"/var/cache/apt/archives/*.deb "$fetched/" 2>/dev/null || true
echo "apt-get set up:" $(sed -n 's/^Setting up \([^ ]*\) .*/\1/p' "$cache/install.log")

step "Tabrix --version and tabrix --version in the root"
for name in Tabrix tabrix; do
  in_root "$name" --version || {
    status=$?
    echo "$name --version exits with status $status in the clean root" >&2
    in_root ldd "/usr/bin/$name" >&2 || true
    exit 1
  }
done
[ "$(readlink "$root/usr/share/man/man1/tabrix.1")" = Tabrix.1 ] || {
  echo "usr/share/man/man1/tabrix.1 is not a link to Tabrix.1" >&2
  exit 1
}

step "Tabrix propanal.aux in the root"
mkdir "$root/tmp/propanal"
cp examples/propanal/propanal.aux examples/propanal/Tabrix.ini "$root/tmp/propanal/"
in_root sh -c 'cd /tmp/propanal && Tabrix propanal.aux'
cmp "$root/tmp/propanal/propanal.mgx" examples/propanal/propanal.expected.mgx
cat "$root/tmp/propanal/propanal.mgx"

rm -rf "$root"
echo "-- the package installs on a clean $suite root and converts the example"
