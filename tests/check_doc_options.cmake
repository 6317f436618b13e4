# Fails when a program's --help names an option (or, under "Subcommands:", a subcommand) that
# the page documenting it never names in backticks: a flag added to the program and not to its
# page, or one renamed on one side only.
#
# Run as: cmake -DPROGRAM=<binary> -DDOC=<page.md> -P check_doc_options.cmake

cmake_minimum_required(VERSION 3.20)

# Widget programs answer --help without a display on Qt's offscreen platform.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} --help
                OUTPUT_VARIABLE help ERROR_VARIABLE help_err RESULT_VARIABLE status)
string(APPEND help "${help_err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}:\n${help}")
endif()
file(READ ${DOC} page)
get_filename_component(program_name ${PROGRAM} NAME)

string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${help}")
list(REMOVE_DUPLICATES options)

set(subcommands "")
if(help MATCHES "Subcommands:\n(.*)\n\nOptions:")
  string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([a-z][a-z-]*)")
      list(APPEND subcommands "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(missing "")
foreach(name IN LISTS options subcommands)
  string(REPLACE "-" "\\-" pattern "${name}")
  # In backticks, alone or at the start of a longer example: `--db FILE`, `read main FILE`.
  if(NOT page MATCHES "`${pattern}[` |]")
    string(APPEND missing " ${name}")
  endif()
endforeach()

list(LENGTH options option_count)
list(LENGTH subcommands subcommand_count)
if(option_count EQUAL 0)
  message(FATAL_ERROR "${program_name} --help names no option: is it the right program?")
endif()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "${DOC} does not document what ${program_name} --help offers:${missing}")
endif()
message(STATUS "${program_name}: ${option_count} options and ${subcommand_count} subcommands documented")
