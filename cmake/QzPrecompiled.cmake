# Precompiled headers: the standard headers most of the tree includes, parsed once per build
# instead of once per unit, and GoogleTest's for the tests.
#
# Two holders compile them, one for the libraries and one for the test programs: a precompiled
# header serves only units compiled with the same code model (-fPIC for libraries, -fPIE for
# programs) and the same flags, which every library, and every test program, shares. The header
# names stay in angle brackets so that the generated header is the same text in every checkout,
# and so is the precompiled header the compiler cache keeps: a fresh clone hits on every unit.
# The cache must be told that a unit using one is still cacheable (sloppiness, see CMakeLists.txt).
set(QZ_PRECOMPILED_STANDARD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
  <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)

function(qz_precompiled_holders)
  if(NOT QZ_PCH)
    return()
  endif()
  qz_precompiled_forget_stale()
  set(_anchor ${PROJECT_BINARY_DIR}/precompiled/QzPrecompiledAnchor.cpp)
  file(CONFIGURE OUTPUT ${_anchor} CONTENT "// Compiles the precompiled headers the other units reuse.\n")
  add_library(qz_precompiled_library STATIC ${_anchor})
  target_precompile_headers(qz_precompiled_library PRIVATE ${QZ_PRECOMPILED_STANDARD})
  qz_precompiled_options(qz_precompiled_library)
  if(QZ_TESTS)
    add_executable(qz_precompiled_tests ${_anchor})
    target_link_libraries(qz_precompiled_tests PRIVATE GTest::gtest GTest::gtest_main)
    target_precompile_headers(qz_precompiled_tests PRIVATE ${QZ_PRECOMPILED_STANDARD} <gtest/gtest.h>)
    qz_precompiled_options(qz_precompiled_tests)
    qz_test_unit_options(qz_precompiled_tests)  # the flags of the units it serves
  endif()
endfunction()

# The command that compiles a precompiled header includes the header, so the compiler cache hashes
# the previous .gch with it, and GCC never writes the same .gch twice: rebuilt over an old one, the
# header and every unit built on it would get keys of this folder's own, shared by no fresh clone.
# Its flags change only when CMake runs: the old header goes then.
function(qz_precompiled_forget_stale)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  get_directory_property(_options COMPILE_OPTIONS)
  get_directory_property(_definitions COMPILE_DEFINITIONS)
  set(_flags "${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION}"
      "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_config}} ${_options} ${_definitions}"
      "${QZ_PRECOMPILED_STANDARD}" "${QZ_TEST_UNIT_OPTIONS}")
  foreach(_holder qz_precompiled_library qz_precompiled_tests)
    set(_dir ${PROJECT_BINARY_DIR}/CMakeFiles/${_holder}.dir)
    set(_old "")
    if(EXISTS ${_dir}/qz_flags.txt)
      file(READ ${_dir}/qz_flags.txt _old)
    endif()
    if(NOT _old STREQUAL "${_flags}")
      file(REMOVE ${_dir}/cmake_pch.hxx.gch)
      file(WRITE ${_dir}/qz_flags.txt "${_flags}")
    endif()
  endforeach()
endfunction()

# -fpch-preprocess lets the compiler cache's preprocessor mode name the precompiled header (and
# hash it) instead of expanding every header it holds.
function(qz_precompiled_options TARGET)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${TARGET} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# TARGET (a library, KIND LIBRARY, or a test program, KIND TESTS) starts its units from the
# holder's precompiled header.
function(qz_precompiled_headers TARGET KIND)
  if(NOT QZ_PCH)
    return()
  endif()
  if(KIND STREQUAL "LIBRARY")
    target_precompile_headers(${TARGET} REUSE_FROM qz_precompiled_library)
  else()
    target_precompile_headers(${TARGET} REUSE_FROM qz_precompiled_tests)
  endif()
  qz_precompiled_options(${TARGET})
endfunction()
