# The layer check (QZ_CHECK_LAYERS): every library of the program, linked alone as a shared object
# with --no-undefined against the shared objects of its declared dependencies only, so that a call
# into a library it does not declare (one above it, or one below that it forgot) fails the link
# with the symbol's name. The layers themselves are the table of docs/development/architecture.md, read
# here: a library may declare only libraries of lower layers. scripts/check-layers builds it in a
# small tree of its own (no sanitizers, -O0, no debug information).
#
# The calls still going up are listed in cmake/QzLayersAllowed.cmake, one pair a line. The lower
# library does not declare the upper one; the programs that link the lower library link the upper
# one after it (its link interface), and in the check the lower library also links a stand-in for
# the upper one (a shared object that defines the upper library's symbols and nothing else, built
# from its archive). The list only shrinks: turn a call around (an interface of the lower library
# that the upper one installs at start-up) or move the code, then drop its line.

get_filename_component(QZ_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-layers ABSOLUTE)

# Records the pair LOWER -> UPPER as still allowed to call up.
function(qz_layers_allow LOWER UPPER)
  set_property(GLOBAL APPEND PROPERTY QZ_LAYERS_ALLOWED_${LOWER} ${UPPER})
  set_property(GLOBAL APPEND PROPERTY QZ_LAYERS_ALLOWED_PAIRS "${LOWER}>${UPPER}")
endfunction()

# OUT: the libraries of the Layout table, lowest first.
function(qz_layers_table OUT)
  set(_readme ${PROJECT_SOURCE_DIR}/docs/development/architecture.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_readme})
  # Rows of the layer table: | layer | `folder/` | `qz_name` | ...
  file(STRINGS ${_readme} _rows REGEX "^\\| *[0-9]+ *\\| *`[^`]*` *\\| *`qz_[a-z0-9_]+` *\\|")
  set(_ranked "")
  foreach(_row ${_rows})
    string(REGEX REPLACE "^\\| *([0-9]+) *\\|.*" "\\1" _rank "${_row}")
    string(REGEX REPLACE "^\\| *[0-9]+ *\\| *`[^`]*` *\\| *`(qz_[a-z0-9_]+)`.*" "\\1" _lib "${_row}")
    # Zero-padded, so that sorting the text sorts the layers.
    string(LENGTH "${_rank}" _len)
    while(_len LESS 4)
      set(_rank "0${_rank}")
      math(EXPR _len "${_len} + 1")
    endwhile()
    list(APPEND _ranked "${_rank}:${_lib}")
  endforeach()
  list(SORT _ranked)
  set(_libs "")
  set(_last "")
  foreach(_entry ${_ranked})
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\1" _rank "${_entry}")
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\2" _lib "${_entry}")
    if(_rank STREQUAL _last)
      message(FATAL_ERROR "docs/development/architecture.md's layer table gives layer ${_rank} twice (${_lib}): each library has a layer of its own")
    endif()
    set(_last ${_rank})
    list(APPEND _libs ${_lib})
  endforeach()
  set(${OUT} ${_libs} PARENT_SCOPE)
endfunction()

# Once every folder has declared its library: the calls still allowed up, and the check (the target
# qz_layers links every library alone) when QZ_CHECK_LAYERS is on.
function(qz_layers)
  include(${PROJECT_SOURCE_DIR}/cmake/QzLayersAllowed.cmake)
  get_property(_libs GLOBAL PROPERTY QZ_PROGRAM_LIBRARIES)
  get_property(_pairs GLOBAL PROPERTY QZ_LAYERS_ALLOWED_PAIRS)
  foreach(_pair ${_pairs})
    string(REPLACE ">" ";" _pair "${_pair}")
    list(GET _pair 0 _lower)
    list(GET _pair 1 _upper)
    if(TARGET ${_lower} AND TARGET ${_upper})
      target_link_libraries(${_lower} INTERFACE ${_upper})
    endif()
  endforeach()
  if(NOT QZ_CHECK_LAYERS)
    return()
  endif()
  qz_layers_table(_order)
  set(_problems "")
  foreach(_lib ${_libs})
    list(FIND _order ${_lib} _rank)
    if(_rank LESS 0)
      string(APPEND _problems "\n  ${_lib} has no layer in docs/development/architecture.md's layer table")
    endif()
    set(_rank_${_lib} ${_rank})
  endforeach()
  foreach(_lib ${_order})
    if(NOT _lib IN_LIST _libs)
      string(APPEND _problems "\n  docs/development/architecture.md's layer table names ${_lib}, which is no library of the build")
    endif()
  endforeach()
  if(_problems)
    message(FATAL_ERROR "The layer table and the libraries disagree:${_problems}")
  endif()
  # A library's own declared dependencies (LINK_LIBRARIES: not the calls allowed up, which are in
  # its link interface alone) must lie below it, and an allowed call must go up (one
  # going down is declared instead).
  foreach(_lib ${_libs})
    get_target_property(_deps ${_lib} LINK_LIBRARIES)
    if(NOT _deps)
      set(_deps "")
    endif()
    foreach(_dep ${_deps})
      if(_dep IN_LIST _libs AND NOT _rank_${_dep} LESS _rank_${_lib})
        string(APPEND _problems "\n  ${_lib} declares ${_dep}, which is not below it")
      endif()
    endforeach()
    get_property(_up GLOBAL PROPERTY QZ_LAYERS_ALLOWED_${_lib})
    foreach(_upper ${_up})
      if(NOT _upper IN_LIST _libs)
        string(APPEND _problems "\n  cmake/QzLayersAllowed.cmake: ${_upper} is no library of the build")
      elseif(NOT _rank_${_upper} GREATER _rank_${_lib})
        string(APPEND _problems "\n  cmake/QzLayersAllowed.cmake: ${_lib} -> ${_upper} does not go up: declare ${_upper} in ${_lib}'s DEPS")
      endif()
    endforeach()
  endforeach()
  if(_problems)
    message(FATAL_ERROR "The libraries break their layers:${_problems}\n"
      "A library uses only those below it in docs/development/architecture.md's layer table: turn the call around (an "
      "interface of the lower library that the upper one installs at start-up) or move the code; "
      "move a library in the table only where its layer was wrong.")
  endif()

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_dir ${PROJECT_BINARY_DIR}/layers)
  set(_listing "")
  add_custom_target(qz_layers)
  foreach(_lib ${_libs})
    set(_check ${_lib}_layers)
    # What a folder linked after declaring its library (flags and system libraries).
    get_target_property(_deps ${_lib} LINK_LIBRARIES)
    if(NOT _deps)
      set(_deps "")
    endif()
    get_property(_first GLOBAL PROPERTY QZ_LAYERS_DEPS_${_lib})
    foreach(_dep ${_deps})
      if(NOT _dep IN_LIST _first AND NOT TARGET ${_dep})
        target_link_libraries(${_check} PUBLIC ${_dep})
      endif()
    endforeach()
    set(_declared "")
    foreach(_dep ${_deps})
      if(_dep IN_LIST _libs)
        list(APPEND _declared ${_dep})
      endif()
    endforeach()
    get_property(_up GLOBAL PROPERTY QZ_LAYERS_ALLOWED_${_lib})
    foreach(_upper ${_up})
      qz_layers_standin(${_upper} ${_dir})
      target_link_libraries(${_check} PRIVATE ${_upper}_layers_standin)
    endforeach()
    add_dependencies(qz_layers ${_check})
    list(JOIN _declared " " _declared)
    string(APPEND _listing "${_lib} ${_rank_${_lib}} $<TARGET_FILE:${_lib}> ${_declared}\n")
  endforeach()
  # For scripts/check-layers --list: each library's layer, archive and declared dependencies.
  file(GENERATE OUTPUT ${_dir}/libraries.txt CONTENT "${_listing}")
  list(JOIN _pairs "\n" _pairs)
  file(CONFIGURE OUTPUT ${_dir}/allowed.txt CONTENT "${_pairs}\n")
endfunction()

# The stand-in of library UPPER for the calls still allowed up into it, once: a shared object
# defining every symbol the library's archive defines.
function(qz_layers_standin UPPER DIR)
  if(TARGET ${UPPER}_layers_standin)
    return()
  endif()
  set(_src ${DIR}/standin/${UPPER}.c)
  add_custom_command(OUTPUT ${_src}
    COMMAND ${Python3_EXECUTABLE} ${QZ_LAYERS_SCRIPT} --standin $<TARGET_FILE:${UPPER}> ${_src}
    DEPENDS ${UPPER} ${QZ_LAYERS_SCRIPT}
    COMMENT "Stand-in of ${UPPER} for the calls still allowed up into it"
    VERBATIM)
  add_library(${UPPER}_layers_standin SHARED ${_src})
  set_target_properties(${UPPER}_layers_standin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${DIR}/standin
    OUTPUT_NAME ${UPPER}_standin)
endfunction()

# The check's shared object of library NAME (from qz_library, in the folder's own scope, where the
# imported targets of its system libraries are seen): its archive whole, against the check's shared
# objects of the program's libraries it declares and the other DEPS as they are.
function(qz_layers_library NAME DEPS)
  if(NOT QZ_CHECK_LAYERS)
    return()
  endif()
  set_property(GLOBAL PROPERTY QZ_LAYERS_DEPS_${NAME} "${DEPS}")
  set(_dir ${PROJECT_BINARY_DIR}/layers)
  set(_empty ${_dir}/QzLayerEmpty.cpp)
  if(NOT EXISTS ${_empty})
    file(CONFIGURE OUTPUT ${_empty} CONTENT "// A library of the program linked alone (cmake/QzLayers.cmake).\n")
  endif()
  set(_check ${NAME}_layers)
  add_library(${_check} SHARED ${_empty})
  set_target_properties(${_check} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${_dir} OUTPUT_NAME ${NAME})
  add_dependencies(${_check} ${NAME})
  target_link_options(${_check} PRIVATE -Wl,--no-undefined)
  target_link_libraries(${_check} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${NAME}> -Wl,--no-whole-archive)
  foreach(_dep ${DEPS})
    # A library of the program has its own shared object here; other targets link as they are.
    if(_dep MATCHES "^qz_[a-z0-9_]+$")
      target_link_libraries(${_check} PUBLIC $<IF:$<TARGET_EXISTS:${_dep}_layers>,${_dep}_layers,${_dep}>)
    else()
      target_link_libraries(${_check} PUBLIC ${_dep})
    endif()
  endforeach()
endfunction()
