# One static library per folder: every .cpp of the folder (not of its tests/ subfolder),
# and one GoogleTest executable from tests/*.cpp registered with CTest.
#
#   qz_library(NAME qz_fundus DEPS ... [TEST_DEPS ...] [EXCLUDE file.cpp ...]
#              [ALONE file.cpp ...] [TESTS_ALONE test.cpp ...] [TESTS_EXCLUDE test.cpp ...]
#              [SUBFOLDERS core strings ...])
#
# SUBFOLDERS adds the .cpp files of those subfolders to the one library, for a folder whose
# parts call each other in circles; their tests still go in the folder's own tests/.
#
# Unity builds (QZ_UNITY): the .cpp files of a library, and those of its tests, are compiled a
# batch at a time, several files in one unit, which parses the common headers once per batch
# instead of once per file. So a file's own helpers (static functions, anonymous namespaces,
# file-level using-declarations and macros) share a unit with the other files of its folder,
# and which ones changes as files come and go. A new file must therefore give its file-local
# names a prefix of its own (or put them in a namespace named after the file) so that they are
# unique in the folder, and #undef a macro it defines. A file that must be a unit of its own
# (one that defines a macro before its first include, or one so heavy that a batch holding it
# would need gigabytes more memory) is named in ALONE, or TESTS_ALONE for tests/. `-DQZ_UNITY=OFF`
# builds file by file, which is also how to check a file compiles on its own. TESTS_EXCLUDE keeps
# a file of tests/ out of the folder's test program (one built into a library of its own).
#
# Precompiled headers (QZ_PCH): every batch and file of a library starts from the common standard
# headers, and those of tests also from GoogleTest's, compiled once per build
# (cmake/QzPrecompiled.cmake). A file still includes what it uses: `-DQZ_PCH=OFF` builds without
# them, which is how to check it does.
function(qz_library)
  cmake_parse_arguments(QZ "OPTIMISED_WITH_SANITIZERS" "NAME" "DEPS;TEST_DEPS;EXCLUDE;ALONE;TESTS_ALONE;TESTS_EXCLUDE;SUBFOLDERS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(_sub ${QZ_SUBFOLDERS})
    file(GLOB _subsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp)
    list(APPEND _srcs ${_subsrcs})
  endforeach()
  foreach(_ex ${QZ_EXCLUDE})
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  qz_unity_sources(_srcs ${QZ_NAME} "${_srcs}" "${QZ_ALONE}")
  add_library(${QZ_NAME} STATIC ${_srcs})
  set_property(GLOBAL APPEND PROPERTY QZ_PROGRAM_LIBRARIES ${QZ_NAME})
  target_include_directories(${QZ_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${QZ_NAME} PUBLIC ${QZ_DEPS})
  # OPTIMISED_WITH_SANITIZERS, or a name in QZ_SANITIZER_OPTIMISED (CMakeLists.txt): compiled at
  # -O1 in clang's sanitizer build, without the precompiled header (built at -O0, which clang
  # refuses to mix).
  if(QZ_NAME IN_LIST QZ_SANITIZER_OPTIMISED)
    set(QZ_OPTIMISED_WITH_SANITIZERS ON)
  endif()
  if(QZ_OPTIMISED_WITH_SANITIZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND QZ_SANITIZE
     AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${QZ_NAME} PRIVATE -O1)
  else()
    qz_precompiled_headers(${QZ_NAME} LIBRARY)
  endif()
  qz_layers_library(${QZ_NAME} "${QZ_DEPS}")
  qz_tests(NAME ${QZ_NAME} DEPS ${QZ_NAME} ${QZ_TEST_DEPS} ALONE ${QZ_TESTS_ALONE}
           EXCLUDE ${QZ_TESTS_EXCLUDE})
endfunction()

# OUT: SOURCES (absolute paths) as batch files of about QZ_UNITY_BATCH sources each, written
# under the build folder; the C files and those named in ALONE (file names) stay units of their
# own. A batch includes its sources by their path from the top of the sources, found through the
# include path, so that every checkout compiles the same text and shares the compiler cache.
# Past half the batch size, a batch ends where a file name's hash says so, not after a fixed
# count: a file added or removed changes its own batch and seldom the next, not every later one.
function(qz_unity_sources OUT NAME SOURCES ALONE)
  if(NOT QZ_UNITY OR QZ_UNITY_BATCH LESS 2)
    set(${OUT} ${SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(_result "")
  set(_batch "")
  set(_count 0)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  list(SORT SOURCES)
  foreach(_src ${SOURCES} "")
    set(_end FALSE)
    if(_src STREQUAL "")
      set(_end TRUE)
    else()
      get_filename_component(_file ${_src} NAME)
      if(NOT _src MATCHES "\\.cpp$" OR _file IN_LIST ALONE)
        list(APPEND _result ${_src})
        continue()
      endif()
      string(MD5 _hash ${_file})
      string(SUBSTRING ${_hash} 0 6 _hash)
      math(EXPR _cut "0x${_hash} % ${QZ_UNITY_BATCH}")
      math(EXPR _min "${QZ_UNITY_BATCH} / 2")
      math(EXPR _max "${QZ_UNITY_BATCH} * 2")
      if((_count GREATER_EQUAL _min AND _cut LESS 2) OR _count GREATER_EQUAL _max)
        set(_end TRUE)
      endif()
    endif()
    if(_end AND _count GREATER 0)
      if(_count EQUAL 1)
        list(APPEND _result ${_batch_first})
      else()
        get_filename_component(_stem ${_batch_first} NAME_WE)
        set(_unit ${_dir}/${NAME}_${_stem}.cpp)
        file(CONFIGURE OUTPUT ${_unit} CONTENT "${_batch}" @ONLY)
        # A class of a .cpp that holds a member of its file's own types is fine; GCC warns only
        # because in a batch that .cpp is no longer the main file.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          set_source_files_properties(${_unit} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
        endif()
        list(APPEND _result ${_unit})
      endif()
      set(_batch "")
      set(_count 0)
    endif()
    if(NOT _src STREQUAL "")
      if(_count EQUAL 0)
        set(_batch_first ${_src})
      endif()
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_src})
      string(APPEND _batch "#include \"${_rel}\"\n")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  set(${OUT} ${_result} PARENT_SCOPE)
endfunction()

# TARGET (a test program) links the support that the tests of several folders share with those of
# the commands (the method runner and the catalog set-up), compiled once for all of them. The
# support finds the program's resources through the sources as the program sees them from the
# folder it runs in, which only the program knows: QzTestSourceFolder() is compiled in each.
function(qz_link_command_test_support TARGET)
  set(_where ${CMAKE_CURRENT_BINARY_DIR}/QzTestSourceFolder.cpp)
  file(CONFIGURE OUTPUT ${_where} CONTENT "const char* QzTestSourceFolder() { return QZ_SOURCE_DIR; }\n")
  set_source_files_properties(${_where} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${TARGET} PRIVATE ${_where})
  target_link_libraries(${TARGET} PRIVATE qz_command_test_support)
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
  # GoogleTest's TempDir() too: a fixture a test writes under a fixed name there would otherwise be
  # shared with the same test of another build tree running at the same time.
  file(MAKE_DIRECTORY ${dir}/tmp)
  set(${out} "HOME=${dir};XDG_CONFIG_HOME=${dir}/.config;XDG_DATA_HOME=${dir}/.local/share;XDG_CACHE_HOME=${dir}/.cache;TEST_TMPDIR=${dir}/tmp" PARENT_SCOPE)
endfunction()

# OUT: the processes that share the cases of test executable EXE: one per QZ_TEST_SHARD_SECONDS its
# shares took in a recent sanitizer suite (scripts/test-times/sanitizer), at least one and at most
# QZ_TEST_SHARDS, which an executable not timed yet gets. A start of a sanitizer test executable
# costs about half a CPU second (the whole program is loaded and relocated, its globals registered,
# its data scanned for leaks at exit): four of them for cases that take two seconds in all would
# be most of their CPU, and the suite has hundreds of other tests to keep the cores busy.
function(qz_test_shards OUT EXE)
  set(_times ${PROJECT_SOURCE_DIR}/scripts/test-times/sanitizer)
  set(${OUT} ${QZ_TEST_SHARDS} PARENT_SCOPE)
  if(NOT EXISTS ${_times} OR QZ_TEST_SHARD_SECONDS LESS 1)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_times})
  file(STRINGS ${_times} _lines REGEX "^${EXE}\\.[0-9]+ ")
  if(NOT _lines)
    return()
  endif()
  set(_total 0)
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[^ ]+ ([0-9]+).*" "\\1" _seconds "${_line}")
    math(EXPR _total "${_total} + ${_seconds}")
  endforeach()
  math(EXPR _shards "(${_total} + ${QZ_TEST_SHARD_SECONDS} - 1) / ${QZ_TEST_SHARD_SECONDS}")
  if(_shards LESS 1)
    set(_shards 1)
  elseif(_shards GREATER QZ_TEST_SHARDS)
    set(_shards ${QZ_TEST_SHARDS})
  endif()
  set(${OUT} ${_shards} PARENT_SCOPE)
endfunction()

# QZ_TEST_UNIT_OPTIONS go last on the command line of the test executables' own units (and of
# their precompiled header): the optimised test build compiles them at -O0 (scripts/test-release),
# since what it is for is the program's code optimised, and the tests' units, nearly half of its
# compile time, take 40% less unoptimised.
function(qz_test_unit_options TARGET)
  if(QZ_TEST_UNIT_OPTIONS)
    separate_arguments(_options UNIX_COMMAND "${QZ_TEST_UNIT_OPTIONS}")
    target_compile_options(${TARGET} PRIVATE ${_options})
  endif()
endfunction()

# The test executable of a folder, when it has tests.
function(qz_tests)
  cmake_parse_arguments(QZ "" "NAME" "DEPS;ALONE;EXCLUDE" ${ARGN})
  if(NOT QZ_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(_ex ${QZ_EXCLUDE})
    list(REMOVE_ITEM _tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/${_ex})
  endforeach()
  if(NOT _tests)
    return()
  endif()
  set(_exe ${QZ_NAME}_tests)
  qz_unity_sources(_tests ${_exe} "${_tests}" "${QZ_ALONE}")
  add_executable(${_exe} ${_tests})
  qz_link_test_program(${_exe})
  # Run directly from any folder, the program finds its fixtures as under ctest.
  if(NOT TARGET qz_test_program_folder)
    add_library(qz_test_program_folder OBJECT ${PROJECT_SOURCE_DIR}/cmake/QzTestProgramFolder.cpp)
    target_link_libraries(qz_test_program_folder PRIVATE GTest::gtest)
  endif()
  target_link_libraries(${_exe} PRIVATE qz_test_program_folder)
  target_link_libraries(${_exe} PRIVATE ${QZ_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  qz_precompiled_headers(${_exe} TESTS)
  qz_test_unit_options(${_exe})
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
  qz_test_shards(_shards ${_exe})
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    # Settings, documents and caches the tests write stay in the build tree, one home per share
    # (never the developer's own, nor another share's running at the same time).
    qz_test_home(_home ${CMAKE_CURRENT_BINARY_DIR}/home.${_i})
    add_test(NAME ${_exe}.${_i} COMMAND ${_exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${_exe}.${_i} PROPERTIES ENVIRONMENT
      "QZ_INI=${CMAKE_CURRENT_BINARY_DIR}/no-such-QZ.INI;GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i};${_home}")
  endforeach()
endfunction()

# Shared test programs (QZ_SHARED_TESTS): the test executables share one copy of the program, a
# shared library of every folder's library (qz_test_program), instead of each linking its own:
# a sanitizer build linked the whole program, 300 to 400 MB, into most of its test executables.
# The shipped programs (qzdeskrun, qzbuild, ...) still link the static libraries, without PIE.
#
# TARGET (a test executable) links the shared program ahead of every static library: the linker
# then finds each of the program's symbols there and takes nothing from the archives, which still
# supply what the shared program leaves out (the support libraries of the tests). So a test
# executable holds its own tests, and the program's static registrations, singletons and globals
# exist once, in the shared library, whatever folder's tests run. Call it before the target's
# other link libraries.
#
# The sanitizer runtime reads its default options from the executable alone, where the shared
# program's own (platform/webengine/VWebEngineView.cpp: the leak check crashes at exit on libraries
# opened after start-up) no longer are: each test executable repeats them. Not weakly: clang links
# its runtime into the executable, with a weak default of its own that would win.
function(qz_link_test_program TARGET)
  if(NOT QZ_SHARED_TESTS)
    return()
  endif()
  if(NOT TARGET qz_test_program_options)
    # Compiled once for every test executable.
    set(_options ${PROJECT_BINARY_DIR}/testprogram/QzTestProgramOptions.cpp)
    file(CONFIGURE OUTPUT ${_options} CONTENT "#if defined(QZ_SANITIZE)
extern \"C\" const char* __asan_default_options() { return \"intercept_tls_get_addr=0:handle_sigill=1\"; }
#endif
")
    add_library(qz_test_program_options OBJECT ${_options})
  endif()
  target_link_libraries(${TARGET} PRIVATE qz_test_program qz_test_program_options)
endfunction()

# Creates qz_test_program, once every folder has declared its library: each library's archive
# whole, then the libraries themselves, for what they need from outside the program.
# --no-undefined makes the linker prove that every object of every library finds what it calls
# (a test executable no longer links only the objects it reaches).
function(qz_test_program)
  if(NOT QZ_SHARED_TESTS)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY QZ_PROGRAM_LIBRARIES)
  set(_archives "")
  foreach(_lib ${_libs})
    list(APPEND _archives $<TARGET_FILE:${_lib}>)
  endforeach()
  set(_stub ${PROJECT_BINARY_DIR}/testprogram/QzTestProgram.cpp)
  file(CONFIGURE OUTPUT ${_stub} CONTENT "// The program's libraries, shared by the test executables (cmake/QzLibrary.cmake).\n")
  add_library(qz_test_program SHARED ${_stub})
  target_link_libraries(qz_test_program PRIVATE -Wl,--whole-archive ${_archives} -Wl,--no-whole-archive ${_libs})
  target_link_options(qz_test_program PRIVATE ${QZ_NO_UNDEFINED})
  # The fuzz replay program's engine reads the blocks' addresses of the units it takes from here.
  set_target_properties(qz_test_program PROPERTIES QZ_KEEPS_COVERAGE_PCS ON)
endfunction()
