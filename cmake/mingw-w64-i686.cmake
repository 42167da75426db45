# Cross-builds the Windows flavour win32 (x86) with Debian's mingw-w64 toolchain, for a
# card-reader library that is itself 32-bit: a Windows process loads only libraries of its own
# bitness.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(toolchain_prefix i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
