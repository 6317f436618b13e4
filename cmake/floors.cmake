# The floors of the source tree as the compiler sees them. Each floor compiles against a folder of
# its own in the build tree that links to src/<floor> and to the floors below it and to nothing
# else, so a file that includes a header of a floor above its own fails to compile.

set(DRAVON_FLOOR_VIEWS ${PROJECT_BINARY_DIR}/floors)

# Links <view>/<name> to <target> unless it does already; sets <ok> to false when the system
# makes no symbolic links (Windows without the right to).
function(dravon_link_into target link ok)
  set(${ok} TRUE PARENT_SCOPE)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} RESULT failed SYMBOLIC)
  if(failed)
    set(${ok} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Removes the links of a view that are not in <keep> (a floor that was moved or dropped). Only
# the links go, never what they point to.
function(dravon_prune_view view keep)
  file(GLOB entries LIST_DIRECTORIES true ${view}/*)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_SYMLINK ${entry} AND NOT name IN_LIST keep)
      file(REMOVE ${entry})
    endif()
  endforeach()
endfunction()

# dravon_floor_view(<out-var> <floor> [BELOW <floor>]): the include folder of <floor>, which
# shows src/<floor> and everything the floor named by BELOW shows. Where links cannot be made,
# the whole of src/ (the include test still checks the lines).
function(dravon_floor_view out floor)
  cmake_parse_arguments(arg "" "BELOW" "" ${ARGN})
  set(sees ${floor})
  if(arg_BELOW)
    get_property(below GLOBAL PROPERTY DRAVON_FLOOR_SEES_${arg_BELOW})
    if(NOT below)
      message(FATAL_ERROR "floor ${floor} stands on ${arg_BELOW}, which is not declared yet")
    endif()
    list(APPEND sees ${below})
  endif()
  set_property(GLOBAL PROPERTY DRAVON_FLOOR_SEES_${floor} ${sees})
  set(view ${DRAVON_FLOOR_VIEWS}/${floor})
  dravon_prune_view(${view} "${sees}")
  foreach(folder IN LISTS sees)
    dravon_link_into(${PROJECT_SOURCE_DIR}/src/${folder} ${view}/${folder} ok)
    if(NOT ok)
      message(STATUS "No symbolic links here: floor ${floor} sees all of src/")
      set(${out} ${PROJECT_SOURCE_DIR}/src PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# dravon_header_view(<out-var> <name> <header>...): an include folder that shows only the named
# headers (paths below src/).
function(dravon_header_view out name)
  set(view ${DRAVON_FLOOR_VIEWS}/${name})
  foreach(header IN LISTS ARGN)
    dravon_link_into(${PROJECT_SOURCE_DIR}/src/${header} ${view}/${header} ok)
    if(NOT ok)
      set(${out} ${PROJECT_SOURCE_DIR}/src PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# dravon_floor(<floor> [BELOW <floor>]): the static library dravon_<floor> of the sources in
# src/<floor> (less DRAVON_FLOOR_LEFT_OUT), on the library of the floor below it.
function(dravon_floor floor)
  cmake_parse_arguments(arg "" "BELOW" "" ${ARGN})
  dravon_floor_view(view ${floor} ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${floor}/*.cpp)
  if(DRAVON_FLOOR_LEFT_OUT)
    list(REMOVE_ITEM sources ${DRAVON_FLOOR_LEFT_OUT})
  endif()
  add_library(dravon_${floor} STATIC ${sources})
  target_include_directories(dravon_${floor} PUBLIC ${view})
  if(arg_BELOW)
    target_link_libraries(dravon_${floor} PUBLIC dravon_${arg_BELOW})
  endif()
endfunction()
