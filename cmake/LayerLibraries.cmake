# What a program or the window module is made of follows from the layers' own
# target_link_libraries, so no second list of the layers has to be kept beside them.

# trelvik_layer_libraries(<out> <target> <type>): <target> and every library of ours that it
# links, directly or through others, whose TYPE is <type> (STATIC_LIBRARY or OBJECT_LIBRARY),
# nearest first.
function(trelvik_layer_libraries out target type)
  set(seen "")
  set(found "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()  # a system library, a link flag or a generator expression
    endif()
    list(APPEND seen ${current})
    get_target_property(current_type ${current} TYPE)
    if(current_type STREQUAL type AND current MATCHES "^trelvik_")
      list(APPEND found ${current})
    endif()
    if(current_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# trelvik_layer_objects(<out> <target>): the objects of every object library in <target>'s
# closure, as sources for what is linked from them.
function(trelvik_layer_objects out target)
  trelvik_layer_libraries(libraries ${target} OBJECT_LIBRARY)
  set(objects "")
  foreach(library IN LISTS libraries)
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
