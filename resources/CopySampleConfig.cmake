# Puts the sample config.ini beside the programs of a build when there is none. An existing one
# is never replaced: the programs write their settings back into it at every exit.
# Usage: cmake -DSOURCE=<sample> -DDESTINATION=<folder>/config.ini -P CopySampleConfig.cmake
cmake_minimum_required(VERSION 3.21)
if(NOT SOURCE OR NOT DESTINATION)
  message(FATAL_ERROR "CopySampleConfig.cmake needs SOURCE and DESTINATION")
endif()
if(NOT EXISTS "${DESTINATION}" AND NOT IS_SYMLINK "${DESTINATION}")
  get_filename_component(folder "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
