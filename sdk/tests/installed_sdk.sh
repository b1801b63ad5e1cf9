#!/usr/bin/env bash
# Installs the SDK from a build tree into a temporary prefix, checks that every
# installed header compiles on its own in C99 and in C++11 to C++20, builds the
# host against it with pkg-config alone, as C99 and as C++11, and runs both on
# the simulated spectrometer.
# Arguments: cmake, the source tree, the build tree, the C compiler, the C++
# compiler, the host's source, and the compilers' sanitizer flags (may be empty).
set -euo pipefail
cmake=$1 tree=$2 build=$3 cc=$4 cxx=$5 source=$6 sanitize=${7:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-installed-sdk.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# No path of the build machine in any installed file. A sanitizer build is
# never installed for use, and its checks name their source files whole.
[[ -n $sanitize ]] || for machinePath in "$tree" "$build"; do
  if grep -rlF -- "$machinePath" "$prefix"; then
    echo "installed files above hold the build path $machinePath" >&2
    exit 1
  fi
done

# Only what the installation put there.
pc=$(find "$prefix" -path '*/pkgconfig/quellan.pc' -print -quit)
[ -n "$pc" ] || { echo "no quellan.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_PATH="$(dirname "$pc")"
unset PKG_CONFIG_LIBDIR
for library in bulkport framegate quellan; do pkg-config --exists "$library"; done

# The factory panel's window, where it was built, lies beside the engine, which loads it from there.
if [ -e "$build/lib/libframegate-panel.so.0" ]; then
  engine=$(find "$prefix" -name 'libframegate.so.0' -print -quit)
  [ -e "$(dirname "$engine")/libframegate-panel.so.0" ] || { echo "no panel window beside $engine" >&2; exit 1; }
fi

warnings=(-Wall -Wextra -Werror -pedantic)
cflags=$(pkg-config --cflags bulkport framegate quellan)

# Each header alone, as the first include of a translation unit.
while IFS= read -r header; do
  for language in c:c99 c:c11 c++:c++11 c++:c++14 c++:c++17 c++:c++20; do
    compiler=$cc
    [ "${language%%:*}" = c ] || compiler=$cxx
    # shellcheck disable=SC2086  # the flags are a list of words
    echo "#include \"$(basename "$header")\"" |
      "$compiler" -x "${language%%:*}" -std="${language#*:}" "${warnings[@]}" $cflags -fsyntax-only - ||
      { echo "$header does not compile as ${language#*:}" >&2; exit 1; }
  done
done < <(find "$prefix" -name '*.h')

# shellcheck disable=SC2046,SC2086  # the flags are lists of words
"$cc" -std=c99 "${warnings[@]}" $sanitize -o "$work/host-c99" "$source" \
  $(pkg-config --cflags --libs quellan) -lm \
  -Wl,-rpath,"$(pkg-config --variable=libdir quellan)"
# shellcheck disable=SC2046,SC2086
"$cxx" -x c++ -std=c++11 "${warnings[@]}" $sanitize -o "$work/host-c++11" "$source" -x none \
  $(pkg-config --cflags --libs quellan) \
  -Wl,-rpath,"$(pkg-config --variable=libdir quellan)"

# A working folder and a lock folder of its own for each run.
for host in host-c99 host-c++11; do
  mkdir "$work/run-$host"
  (cd "$work/run-$host" &&
    KVUSB_BACKEND=sim KVUSB_SIM_SCENARIO=known-light XDG_RUNTIME_DIR="$work/run-$host" "$work/$host")
done
