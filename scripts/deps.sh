#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, only what is missing.
# Idempotent: safe to run before every build.
#   scripts/deps.sh            Debian packages + third-party sources
#   scripts/deps.sh --tests    also the packages only the tests need
#   QUARRY_NO_APT=1 ...        skip package installation (already provisioned)
set -euo pipefail

# Links resolved, and no cd, which prints where it went with CDPATH set.
top=$(dirname -- "$(dirname -- "$(readlink -f -- "$0")")")
pkgdir="$top/scripts/packages"
srcdir="$top/third_party/src"

sudo_cmd=""
if [ "$(id -u)" != 0 ]; then sudo_cmd="sudo"; fi

# Every module lists its Debian packages in scripts/packages/<module>.txt,
# and those only its tests need in scripts/packages/tests/<module>.txt.
lists=("$pkgdir"/*.txt)
if [ "${1:-}" = "--tests" ]; then lists+=("$pkgdir"/tests/*.txt); fi
want=$(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# Source packages our CMake builds itself (one per line in scripts/packages/source-packages).
srcpkgs=""
if [ -f "$pkgdir/source-packages" ]; then
  srcpkgs=$(sed 's/#.*//' "$pkgdir/source-packages" | tr -s ' \t' '\n' | sed '/^$/d')
fi

missing=""
for p in $want; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

need_src=""
for s in $srcpkgs; do
  [ -f "$srcdir/$s/.fetched" ] || need_src="$need_src $s"
done

if [ "${QUARRY_NO_APT:-0}" != 1 ] && { [ -n "$missing" ] || [ -n "$need_src" ]; }; then
  # Source entries are derived from the machine's own binary entries, so no
  # archive address is ever written down here.
  if [ -n "$need_src" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | $sudo_cmd tee /etc/apt/sources.list.d/quarry-deb-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
        | $sudo_cmd tee /etc/apt/sources.list.d/quarry-deb-src.list >/dev/null
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  if [ -n "$missing" ]; then
    echo "deps: installing$missing"
    $sudo_cmd apt-get install -y -q --no-install-recommends $missing
  fi
fi

# Third-party sources built by our CMake, unpacked under third_party/src/<name>.
for s in $need_src; do
  echo "deps: fetching source package $s"
  rm -rf "$srcdir/$s" "$srcdir/.work-$s"
  mkdir -p "$srcdir/.work-$s"
  (cd "$srcdir/.work-$s" && apt-get source -q --download-only "$s" >/dev/null && dpkg-source -x --no-check ./*.dsc tree >/dev/null)
  mv "$srcdir/.work-$s/tree" "$srcdir/$s"
  rm -rf "$srcdir/.work-$s"
  touch "$srcdir/$s/.fetched"
done
