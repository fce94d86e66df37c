#!/usr/bin/env bash
# The Debian package as a user gets it: the release preset built in a scratch build folder of its
# own (kept between runs, so a run rebuilds only what changed; through ccache when there is one),
# without GoogleTest or Google Benchmark (their packages are refused to the configure), then
# `cpack -G DEB`. Checks the package's content list and control fields, unpacks it with dpkg-deb -x
# into a scratch folder (nothing is installed) and runs its ty-convert, and fails on any error
# lintian reports.
#   deb_test.sh SOURCE_DIR SCRATCH_DIR VERSION
set -euo pipefail
source_dir=$1 scratch=$2 version=$3
build=$scratch/build unpacked=$scratch/unpacked
mkdir -p "$scratch"
deb=$build/tessary-cli_${version}_amd64.deb
fail() { echo "FAIL: $*" >&2; exit 1; }

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$source_dir}
fi
cd "$source_dir"
cmake --preset release -B "$build" "${launcher[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "the release preset does not configure without GoogleTest and Google Benchmark"; }
cmake --build "$build" -j 2 >"$scratch/build.log" 2>&1 || { tail -n 40 "$scratch/build.log"; fail "the release build"; }
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
[ -f "$deb" ] || { ls "$build"; fail "no $(basename "$deb")"; }

# The files, their modes and their owner (root), and nothing else.
expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/ty-convert
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/ty-convert
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tessary-cli/
-rw-r--r-- root/root ./usr/share/doc/tessary-cli/README.md
-rw-r--r-- root/root ./usr/share/doc/tessary-cli/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tessary-cli/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/ty-convert.1.gz"
content=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3,3)
[ "$content" = "$expected" ] || fail "the package holds:
$content
instead of:
$expected"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessary-cli ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
# dpkg-shlibdeps found the libraries the program links: the C library and libspng.
grep -q 'libc6 (>=' <<<"$(field Depends)" || fail "Depends: $(field Depends)"
grep -q 'libspng0' <<<"$(field Depends)" || fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
out=$("$unpacked/usr/bin/ty-convert" --version) || fail "the unpacked ty-convert --version failed"
[ "$out" = "ty-convert $version" ] || fail "the unpacked ty-convert says '$out'"

# Compressed as Debian has it (gzip -9n): no file name or time in the header (flags 0, time 0),
# the best compression (extra flags 2).
for gz in usr/share/man/man1/ty-convert.1.gz usr/share/doc/tessary-cli/changelog.gz; do
  header=$(od -An -tx1 -N10 "$unpacked/$gz" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] && [ "${header:6:10}" = 0000000000 ] && [ "${header:16:2}" = 02 ] ||
    fail "$gz is not as gzip -9n writes it (header $header)"
done
zcat "$unpacked/usr/share/doc/tessary-cli/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's version is not $version"
# The copyright file in Debian's machine-readable format, of LICENSE's holders and licence.
copyright=$unpacked/usr/share/doc/tessary-cli/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" &&
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$copyright" &&
  grep -q '^License: Expat$' "$copyright" || fail "the copyright file is not LICENSE's in Debian's format"

# No path of the machine that built it (the source or the build folder) in any file.
if grep -rlF -e "$source_dir" -e "$build" "$unpacked"; then fail "the files above hold a build path"; fi

# lintian's exit status is 1 when it reports an error, 2 and more when it could not check.
status=0
lintian --pedantic --display-info "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
[ "$status" -le 1 ] || fail "lintian could not check the package (exit status $status)"
if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
echo "tessary-cli_${version}_amd64.deb: content, control fields, unpacked --version and lintian all as they should be"
