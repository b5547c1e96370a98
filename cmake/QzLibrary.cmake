# One static library per folder: every .cpp of the folder (not of its tests/ subfolder),
# and one GoogleTest executable from tests/*.cpp registered with CTest.
#
#   qz_library(NAME qz_fundus DEPS ... [TEST_DEPS ...] [EXCLUDE file.cpp ...])
function(qz_library)
  cmake_parse_arguments(QZ "" "NAME" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(_ex ${QZ_EXCLUDE})
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  add_library(${QZ_NAME} STATIC ${_srcs})
  target_include_directories(${QZ_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${QZ_NAME} PUBLIC ${QZ_DEPS})
  qz_tests(NAME ${QZ_NAME} DEPS ${QZ_NAME} ${QZ_TEST_DEPS})
endfunction()

# PATH as seen from the folder a test executable runs in (never empty).
function(qz_relative_to_tests OUT PATH)
  file(RELATIVE_PATH _rel ${CMAKE_CURRENT_BINARY_DIR} ${PATH})
  if(_rel STREQUAL "")
    set(_rel ".")
  endif()
  set(${OUT} "${_rel}" PARENT_SCOPE)
endfunction()

# The environment of a test whose home is DIR: HOME and the desktop folders under it.
function(qz_test_home out dir)
  file(MAKE_DIRECTORY ${dir})
  set(${out} "HOME=${dir};XDG_CONFIG_HOME=${dir}/.config;XDG_DATA_HOME=${dir}/.local/share;XDG_CACHE_HOME=${dir}/.cache" PARENT_SCOPE)
endfunction()

# The test executable of a folder, when it has tests.
function(qz_tests)
  cmake_parse_arguments(QZ "" "NAME" "DEPS" ${ARGN})
  if(NOT QZ_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _tests)
    return()
  endif()
  set(_exe ${QZ_NAME}_tests)
  add_executable(${_exe} ${_tests})
  target_link_libraries(${_exe} PRIVATE ${QZ_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Relative to the folder the tests run in, so that every checkout compiles the same command
  # lines and shares the compiler cache.
  qz_relative_to_tests(_src ${PROJECT_SOURCE_DIR})
  qz_relative_to_tests(_data ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  qz_relative_to_tests(_bin ${PROJECT_BINARY_DIR})
  target_compile_definitions(${_exe} PRIVATE
    QZ_SOURCE_DIR="${_src}"
    QZ_TEST_DATA_DIR="${_data}"
    QZ_BINARY_DIR="${_bin}")
  if(QZ_TEST_CASES)
    qz_test_home(_home ${CMAKE_CURRENT_BINARY_DIR}/home)
    # Listing runs at test time on a loaded machine, where a sanitizer binary
    # can take well over the default five seconds just to start.
    gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QZ_INI=${CMAKE_CURRENT_BINARY_DIR}/no-such-QZ.INI;${_home}")
    return()
  endif()
  # Starting a sanitizer binary costs more than most of its cases: each process runs a share of
  # the cases (GoogleTest's sharding), enough shares to keep every core busy.
  math(EXPR _last "${QZ_TEST_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    # Settings, documents and caches the tests write stay in the build tree, one home per share
    # (never the developer's own, nor another share's running at the same time).
    qz_test_home(_home ${CMAKE_CURRENT_BINARY_DIR}/home.${_i})
    add_test(NAME ${_exe}.${_i} COMMAND ${_exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${_exe}.${_i} PROPERTIES ENVIRONMENT
      "QZ_INI=${CMAKE_CURRENT_BINARY_DIR}/no-such-QZ.INI;GTEST_TOTAL_SHARDS=${QZ_TEST_SHARDS};GTEST_SHARD_INDEX=${_i};${_home}")
  endforeach()
endfunction()
