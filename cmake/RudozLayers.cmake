# The layers the build keeps. Each folder's target exposes an include root of its own that
# holds only that folder's headers (links to them, made at configure time), so that
# "<folder>/<file>.h" resolves only for the targets that link the folder; including a header
# of a folder a target does not link fails to compile.

# rudoz_public_headers(<target> <name> [<folder>]): the headers directly in <folder> (the
# current source folder by default) become "<name>/<file>.h" for <target> and every target
# linking it. Sub-folders are not exposed; they get a call of their own when others may use them.
function(rudoz_public_headers target name)
  set(folder "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARGC GREATER 2)
    set(folder "${ARGV2}")
  endif()
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(root "${PROJECT_BINARY_DIR}/include/${id}")
  # CONFIGURE_DEPENDS: a header added or removed later reconfigures the build, which redoes the root.
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*.h")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${name}")
  foreach(header IN LISTS headers)
    file(CREATE_LINK "${folder}/${header}" "${root}/${name}/${header}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
