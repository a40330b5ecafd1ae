# Shared by scripts/run and scripts/test: configure and build.
KX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KX_JOBS="${KX_JOBS:-$(nproc)}"

kx_build() {
  local dir="$1"; shift
  cmake -S "$KX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$KX_JOBS"
}
