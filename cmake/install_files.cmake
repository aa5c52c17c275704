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
