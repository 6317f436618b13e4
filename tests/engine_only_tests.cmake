# The unit tests of the engine-only build (the MinGW-w64 cross build, run under Wine): every unit
# test file except those of the parts that build leaves out.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
# The production record, its writer and its view are SQLite through and through.
set(DRAVON_LIBRARY_BOUND_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/unit/production_record_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/record_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/record_view_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/record_layout_test.cpp
  # Released jobs are signed and checked with OpenSSL.
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/release_test.cpp
  # The ELF reader reads nothing without libelf.
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/elf_reader_test.cpp)
list(REMOVE_ITEM UNIT_TEST_SOURCES ${DRAVON_LIBRARY_BOUND_TESTS})
add_executable(unit_tests ${UNIT_TEST_SOURCES} support/left_out_parts.cpp)
target_link_libraries(unit_tests PRIVATE dravontestsupport GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE DRAVON_WITHOUT_LIBPQ DRAVON_WITHOUT_OPENSSL
  DRAVON_PROGRAM_DIR="${PROJECT_BINARY_DIR}/src/ui/"
  DRAVON_DRIVER_SOURCES="${PROJECT_SOURCE_DIR}/tools/drivers/"
  DRAVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden/" DRAVONPACK="$<TARGET_FILE:dravonpack>")
add_dependencies(unit_tests shipped_files)
# One test for the whole binary: listing the tests through Wine at build time costs more than
# it shows.
add_test(NAME unit_tests COMMAND unit_tests)
set_tests_properties(unit_tests PROPERTIES LABELS unit TIMEOUT 900)
