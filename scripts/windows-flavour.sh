# Sourced by the Windows scripts: takes an optional first argument win64 (the default) or win32
# from "$@" and sets `flavour`, the compiler's `triplet` and Debian package (`compiler_package`,
# the posix thread model), the flavour's configure `preset` and its `default_build` folder.
# Usage: source scripts/windows-flavour.sh; then "$@" holds the remaining arguments.
flavour=win64
case "${1:-}" in
  win64 | win32) flavour="$1"; shift ;;
esac
case "$flavour" in
  win64) triplet=x86_64-w64-mingw32 compiler_package=g++-mingw-w64-x86-64-posix
    preset=windows default_build="$root/build-windows" ;;
  win32) triplet=i686-w64-mingw32 compiler_package=g++-mingw-w64-i686-posix
    preset=windows32 default_build="$root/build-windows32" ;;
esac
