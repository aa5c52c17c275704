# What `cmake --install` puts beside the executables (whose install lines sit
# with their targets): the manual pages, ERROR.DOC (the error numbers, which
# the abort message sends the sysop to) in the documentation folder, and in
# share/vandrel the sample installation (ERROR.DOC included), the sample
# callbook, the batch wrapper for a BBS and the server program for the fbb
# BBS. The systemd units and the other system files are in system_files.cmake.
include(GNUInstallDirs)

install(FILES man/vandrel.8 man/callbookd.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
if(NOT WIN32)
  # The page of vandrel-check, which the system files bring (system_files.cmake).
  install(FILES man/vandrel-check.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
endif()
install(FILES examples/sample/ERROR.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET vandrel-report)
  install(FILES man/vandrel-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(vandrel_share ${CMAKE_INSTALL_DATADIR}/vandrel)
install(DIRECTORY examples/sample DESTINATION ${vandrel_share})
install(FILES examples/callbook.csv DESTINATION ${vandrel_share})
install(PROGRAMS examples/vandrel-batch.sh DESTINATION ${vandrel_share})
install(PROGRAMS examples/fbb/vandrel-fbb DESTINATION ${vandrel_share}/fbb)
install(FILES examples/fbb/vandrel-fbb.conf examples/fbb/fbb.conf.lines
        DESTINATION ${vandrel_share}/fbb)

# vandrel-report's unit and timer, which keep the page of the report current,
# filled in at install time as the other units are (system_files.cmake).
# Called at the end of the folder, when system_files.cmake has set the
# installation folder and the folder of the units.
function(vandrel_install_report_units)
  if(WIN32 OR NOT TARGET vandrel-report)
    return()
  endif()
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    if(prefix STREQUAL \"/usr\")
      set(VANDREL_SYSCONFDIR /etc)
    else()
      set(VANDREL_SYSCONFDIR \"\${prefix}/etc\")
    endif()
    set(VANDREL_BINDIR \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
    set(VANDREL_STATE_DIR \"${VANDREL_STATE_DIR}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/vandrel-report.service.in\"
                   \"${PROJECT_BINARY_DIR}/packaging/vandrel-report.service\" @ONLY)
    set(unit_dir \"${VANDREL_SYSTEMD_UNIT_DIR}\")
    if(NOT IS_ABSOLUTE \"\${unit_dir}\")
      set(unit_dir \"\${prefix}/\${unit_dir}\")
    endif()
    file(INSTALL \"${PROJECT_BINARY_DIR}/packaging/vandrel-report.service\"
                 \"${PROJECT_SOURCE_DIR}/packaging/vandrel-report.timer\"
         DESTINATION \"\${unit_dir}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  ")
endfunction()
cmake_language(DEFER CALL vandrel_install_report_units)
