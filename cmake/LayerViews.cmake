# Each layer compiles against an include root of its own, holding links to the project folders
# it may include and to nothing else. An #include of a folder above the layer, or of the device
# layer or the library's header from the windows, then fails to compile instead of only failing
# scripts/check-layers.sh, whose table of layers this follows. A lower layer's header that a
# layer includes has to stay within the layer's folders too: the device layer's headers reach
# vscrlib/, so the layers that include them see it.

set(trelvik_view_platform platform)
set(trelvik_view_resources resources)
set(trelvik_view_core platform core)
set(trelvik_view_production platform core production)
set(trelvik_view_device platform core device vscrlib)
set(trelvik_view_targets platform core production device targets resources vscrlib)
set(trelvik_view_line platform core production line)
set(trelvik_view_operations platform core production line targets operations)
set(trelvik_view_ui platform core production line targets operations ui)
set(trelvik_view_wx platform core production line targets operations ui wx resources)
set(trelvik_view_app platform core production line targets operations ui wx app resources)
set(trelvik_view_sim sim vscrlib)

# The include root of <layer>, made once per configure run.
function(trelvik_layer_view_dir out layer)
  if(NOT DEFINED trelvik_view_${layer})
    message(FATAL_ERROR "trelvik_layer_view: no layer named ${layer}")
  endif()
  set(view ${PROJECT_BINARY_DIR}/layer-views/${layer})
  get_property(made GLOBAL PROPERTY trelvik_layer_view_${layer})
  if(NOT made)
    file(REMOVE_RECURSE ${view})
    file(MAKE_DIRECTORY ${view})
    foreach(folder IN LISTS trelvik_view_${layer})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY trelvik_layer_view_${layer} TRUE)
  endif()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# trelvik_layer_view(<target> <layer> [PUBLIC]): <target>'s sources compile against <layer>'s
# include root. PRIVATE unless asked, so that no user of a library inherits its view.
function(trelvik_layer_view target layer)
  set(scope PRIVATE)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  trelvik_layer_view_dir(view ${layer})
  target_include_directories(${target} ${scope} ${view})
endfunction()
