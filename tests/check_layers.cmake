# Fails when a file includes a header of a floor above its own. The engine's floors, bottom to
# top, each one including only itself and the floors below it:
#
#   texts -> core -> images, job, chips, link -> operations -> persistence -> line -> release
#   -> app -> qt -> ui, cli
#
# images, job, chips and link share a floor; chips reads object files (flash drivers), the run
# job freezes images with their digests and its pure builders make the blocks, and link builds
# commands from both, so they stand in that order on it. qt holds the adapters that need no
# display (serial ports, the port list, the timers, the signals, QString conversions); the window
# (ui) and the command-line programs (cli) both stand on it and neither includes the other. Only
# qt, ui and cli may include Qt. The unit simulator includes nothing of the engine but the packet
# codec, the command codes and the result codes, and those include nothing of the engine but each
# other, the byte helpers and the CRC.
#
# Run as: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake

cmake_minimum_required(VERSION 3.20)

set(floors texts core images job chips link operations persistence line release app qt ui cli)
set(allowed_texts texts)
set(allowed_core core texts)
set(allowed_images images core texts)
set(allowed_job job images core texts)
set(allowed_chips chips job images core texts)
set(allowed_link link chips job images core texts)
set(allowed_operations operations link chips job images core texts)
set(allowed_persistence persistence operations link chips job images core texts)
set(allowed_line line persistence operations link chips job images core texts)
set(allowed_release release line persistence operations link chips job images core texts)
set(allowed_app app release line persistence operations link chips job images core texts)
set(allowed_qt qt app release line persistence operations link chips job images core texts)
set(allowed_ui ui qt app release line persistence operations link chips job images core texts)
set(allowed_cli cli qt app release line persistence operations link chips job images core texts)

# The headers the simulator may share, and what they may include in turn.
set(shared_with_sim link/packet_codec.h link/result_codes.h link/protocol.h)
set(shared_closure ${shared_with_sim} core/bytes.h core/crc16.h)

set(offenders "")
set(checked 0)

# The quoted and angled include lines of one file, as "header" items.
function(read_includes file out_quoted out_angled)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(quoted "")
  set(angled "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND quoted "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND angled "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_quoted} "${quoted}" PARENT_SCOPE)
  set(${out_angled} "${angled}" PARENT_SCOPE)
endfunction()

foreach(floor IN LISTS floors)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${floor}/*.h ${SOURCE_DIR}/src/${floor}/*.cpp)
  foreach(f IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    read_includes(${f} quoted angled)
    foreach(header IN LISTS quoted)
      if(header MATCHES "^([^/]+)/")
        set(target ${CMAKE_MATCH_1})
      else()
        set(target ${floor})  # a header beside the file
      endif()
      if(NOT target IN_LIST allowed_${floor})
        list(APPEND offenders
             "${rel} (floor ${floor}) includes \"${header}\" (floor ${target}): a floor may include only itself and the floors below it")
      endif()
    endforeach()
    if(NOT floor MATCHES "^(qt|ui|cli)$")
      foreach(header IN LISTS angled)
        if(header MATCHES "^(Q[A-Za-z]+|Qt[A-Za-z]*/)")
          list(APPEND offenders "${rel} (floor ${floor}) includes <${header}>: only qt, ui and cli may include Qt")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

# The shared headers stay free of the rest of the engine.
foreach(header IN LISTS shared_closure)
  string(REGEX REPLACE "\\.h$" ".cpp" source ${header})
  foreach(f ${SOURCE_DIR}/src/${header} ${SOURCE_DIR}/src/${source})
    if(EXISTS ${f})
      read_includes(${f} quoted angled)
      foreach(included IN LISTS quoted)
        if(NOT included IN_LIST shared_closure)
          list(APPEND offenders "src/${header} is shared with the simulator but includes \"${included}\"")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE sim_files ${SOURCE_DIR}/sim/*.h ${SOURCE_DIR}/sim/*.cpp)
foreach(f IN LISTS sim_files)
  math(EXPR checked "${checked} + 1")
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  read_includes(${f} quoted angled)
  foreach(header IN LISTS quoted)
    if(header MATCHES "/" AND NOT header MATCHES "^sim/" AND NOT header IN_LIST shared_with_sim)
      list(APPEND offenders "${rel} (simulator) includes \"${header}\": the simulator shares only ${shared_with_sim}")
    endif()
  endforeach()
  foreach(header IN LISTS angled)
    if(header MATCHES "^(Q[A-Za-z]+|Qt[A-Za-z]*/)")
      list(APPEND offenders "${rel} (simulator) includes <${header}>: only ui may include Qt")
    endif()
  endforeach()
endforeach()

# The engine's floors and dravonctl exchange typed values (the panel's settings, the port list,
# the programmer's line), never the window's controls: only the window model itself (core),
# app, qt and ui reach a control by its name. The files below still place controls that are not
# settings (visibility, captions, the page shown) and are to move to typed values too; no file
# joins them.
set(window_floors texts core images job chips link operations persistence line release cli)
set(window_model_files src/core/main_window_model.cpp src/core/main_window_model.h
    src/core/window_model.cpp src/core/window_model.h src/core/station.h src/core/station.cpp)
set(still_placing_controls src/images/checksums.cpp src/operations/commands.cpp
    src/core/channel_glance.cpp src/core/hex_views.cpp)
foreach(floor IN LISTS window_floors)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${floor}/*.h ${SOURCE_DIR}/src/${floor}/*.cpp)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    if(rel IN_LIST window_model_files OR rel IN_LIST still_placing_controls)
      continue()
    endif()
    file(STRINGS ${f} hits REGEX "window(\\[|\\.At\\(|\\.Find\\()|WindowModel|Control&")
    foreach(hit IN LISTS hits)
      string(STRIP "${hit}" hit)
      list(APPEND offenders "${rel} (floor ${floor}) reaches the window's controls: ${hit}")
    endforeach()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Includes against the floors:\n${text}")
endif()
message(STATUS "include lines of ${checked} files keep to their floors")
