# The version of the interface between the program and its window module: a digest of the headers
# whose declarations the two sides share (the layers the program holds once and the entry point),
# so that a module from another build is refused instead of misread.

# trelvik_window_interface_headers(<out> <source-root>)
function(trelvik_window_interface_headers out root)
  # A header added later is seen at once: the build looks for new ones (not in script mode).
  set(configure_depends CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(configure_depends "")
  endif()
  file(GLOB_RECURSE headers ${configure_depends}
    ${root}/platform/*.h ${root}/core/*.h ${root}/device/*.h ${root}/targets/*.h
    ${root}/vscrlib/*.h)
  list(APPEND headers ${root}/ui/WindowEntry.h)
  list(SORT headers)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DROOT=... -DOUTPUT=... -P WindowInterface.cmake): writes the header
# that defines the version, and leaves it untouched when the version is the same.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  trelvik_window_interface_headers(headers ${ROOT})
  set(text "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH name ${ROOT} ${header})
    file(READ ${header} content)
    string(APPEND text "${name}\n${content}\n")
  endforeach()
  string(SHA256 digest "${text}")
  string(SUBSTRING ${digest} 0 8 version)
  set(contents "// Made by the build from the headers the program and the window module share.
#pragma once

#include <cstdint>

namespace trelvik {

inline constexpr uint32_t kWindowInterfaceVersion = 0x${version}u;

}  // namespace trelvik
")
  file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${contents}" @ONLY)
endif()
