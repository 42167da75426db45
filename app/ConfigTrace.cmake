# The configuration file and the trace log, part of trelvik_core.
target_sources(trelvik_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TraceLog.cpp
)
