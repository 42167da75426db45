# The configuration record codec and the FLASH record search.
target_sources(trelvik_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfigRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordSearch.cpp
)
