# What `cmake --install` puts beside the executables (whose install lines sit
# with their targets): the manual pages, and in share/vandrel the sample
# installation, the sample callbook, the batch wrapper for a BBS and the server
# program for the fbb BBS. The units and the other system files are in
# system_files.cmake.
include(GNUInstallDirs)

install(FILES man/vandrel.8 man/callbookd.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

set(vandrel_share ${CMAKE_INSTALL_DATADIR}/vandrel)
install(DIRECTORY examples/sample DESTINATION ${vandrel_share})
install(FILES examples/callbook.csv DESTINATION ${vandrel_share})
install(PROGRAMS examples/vandrel-batch.sh DESTINATION ${vandrel_share})
install(PROGRAMS examples/fbb/vandrel-fbb DESTINATION ${vandrel_share}/fbb)
install(FILES examples/fbb/vandrel-fbb.conf examples/fbb/fbb.conf.lines
        DESTINATION ${vandrel_share}/fbb)
