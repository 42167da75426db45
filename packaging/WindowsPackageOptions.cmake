# Read by CPack for each generator: the installer holds the program only; the zips come one per
# component, so the simulated reader never lands in the program's zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_COMPONENTS_ALL program)
endif()
