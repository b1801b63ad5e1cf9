#!/usr/bin/env bash
# Installs the SDK from a build tree into a temporary prefix, builds a C host
# against it with pkg-config alone and runs it on the simulated spectrometer.
# Arguments: cmake, the build tree, the C compiler, the host's source, and the
# compiler's sanitizer flags (may be empty).
set -euo pipefail
cmake=$1 build=$2 cc=$3 source=$4 sanitize=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-installed-sdk.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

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

# shellcheck disable=SC2046,SC2086  # the flags are lists of words
"$cc" -std=c11 -Wall -Wextra -Werror $sanitize -o "$work/host" "$source" \
  $(pkg-config --cflags --libs quellan) -lm \
  -Wl,-rpath,"$(pkg-config --variable=libdir quellan)"

# A working folder and a lock folder of its own.
mkdir "$work/run"
cd "$work/run"
KVUSB_BACKEND=sim KVUSB_SIM_SCENARIO=known-light XDG_RUNTIME_DIR="$work/run" "$work/host"
