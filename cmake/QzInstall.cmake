# cmake --install: the programs, the chart plug-in, the resources they read and the man pages
# under CMAKE_INSTALL_PREFIX (/usr/local by default). A program finds what it reads beside its
# executable (/proc/self/exe, symbolic links resolved), so the programs and their files go
# together into PREFIX/lib/qzdeskrun, laid out as the build's bin/ folder, and PREFIX/bin holds
# links to the programs.

include(GNUInstallDirs)
set(QZ_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/qzdeskrun)
set(QZ_INSTALLED_PROGRAMS qzdeskrun qzbuild qzserver qzupdater qzfolderarchive qzpicture
    qztoolboxrsrc qzintltables qzchart-ops)

function(qz_install)
  set(_dest ${QZ_INSTALL_PROGRAM_DIR})
  set(_bin ${PROJECT_BINARY_DIR}/bin)
  foreach(_program ${QZ_INSTALLED_PROGRAMS})
    # Their shared objects lie beside them, in the build's bin/ as where they are installed. The
    # same run path in both keeps CMake from padding the build's with empty entries, which the
    # loader reads as the current folder.
    set_target_properties(${_program} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  endforeach()
  install(TARGETS ${QZ_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${_dest})
  # The web engine's module is found through a run path its link option gives (the build's bin/),
  # which the install's own rewriting leaves: the programs' whole run path is set here.
  foreach(_program ${QZ_INSTALLED_PROGRAMS})
    install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_dest}/${_program}\" NEW_RPATH \"\$ORIGIN\")")
  endforeach()
  install(TARGETS qzsli qz_xslt_module qz_picture_metadata_module LIBRARY DESTINATION ${_dest})
  if(TARGET qz_webengine_module)
    install(TARGETS qz_webengine_module LIBRARY DESTINATION ${_dest})
  endif()
  install(TARGETS qz_compiler_standin LIBRARY DESTINATION "${_dest}/Native Components/Qz Compiler.bundle/Contents/Linux64")
  install(TARGETS QzChart LIBRARY DESTINATION ${_dest}/Plugins/QzChart.bundle/Contents/Linux64)
  install(FILES ${PROJECT_BINARY_DIR}/chartplugin/QzChart.bundle/Contents/manifest.json DESTINATION ${_dest}/Plugins/QzChart.bundle/Contents)
  # What the build made beside the programs, and the resources the source tree holds (the
  # build's bin/Resources is a link to them).
  install(FILES ${_bin}/dialQz.QZB ${_bin}/dialQz.RSR ${_bin}/gram.qzsyntax.tables ${_bin}/xliff.tables
          ${_bin}/PropertyList.rsrc ${_bin}/ImportExport.rsrc ${_bin}/FormEditor.rsrc DESTINATION ${_dest})
  install(DIRECTORY ${_bin}/IntlTables ${_bin}/ObjectLib.QzLibrary DESTINATION ${_dest})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/Resources/ DESTINATION ${_dest}/Resources)
  # The pinned fonts' configuration of headless runs, found beside the programs.
  install(FILES ${PROJECT_SOURCE_DIR}/platform/pictor/fonts/fonts.conf DESTINATION ${_dest}/fonts)
  file(GLOB _man ${PROJECT_SOURCE_DIR}/docs/man/*.1)
  install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  foreach(_program ${QZ_INSTALLED_PROGRAMS})
    install(CODE "
      set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_program}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(REMOVE \"\${_link}\")
      file(CREATE_LINK \"../${_dest}/${_program}\" \"\${_link}\" SYMBOLIC)
      message(STATUS \"Installing: \${_link}\")")
  endforeach()
endfunction()
