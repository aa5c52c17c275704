# What a system needs to run Vandrel as a service, installed with the
# programs: the systemd units (callbookd.service; vandrel.service with its
# timer and path unit), the system user `vandrel` (sysusers.d), the log
# rotation, the environment file of vandrel.service, and the documents.
#
# The units name the programs where the install puts them: they are filled in
# when installing (cmake/fill_system_files.cmake), so that
# `cmake --install --prefix DIR` and the Debian package get their own paths.
include(GNUInstallDirs)

set(VANDREL_STATE_DIR /var/lib/vandrel CACHE PATH
    "The installation folder the units and the log rotation use")
set(VANDREL_SYSTEMD_UNIT_DIR lib/systemd/system CACHE PATH
    "Where the systemd units go (relative to the prefix, or absolute)")
set(VANDREL_SYSUSERS_DIR lib/sysusers.d CACHE PATH
    "Where the sysusers.d file of the user vandrel goes (relative to the prefix, or absolute)")

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Windows has none of what follows; its build installs the documents only.
if(WIN32)
  return()
endif()

install(CODE "
  set(fill_source \"${PROJECT_SOURCE_DIR}/packaging\")
  set(fill_output \"${PROJECT_BINARY_DIR}/packaging\")
  set(fill_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(fill_datadir \"${CMAKE_INSTALL_DATADIR}\")
  set(fill_state_dir \"${VANDREL_STATE_DIR}\")
  set(fill_unit_dir \"${VANDREL_SYSTEMD_UNIT_DIR}\")
  set(fill_sysusers_dir \"${VANDREL_SYSUSERS_DIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/fill_system_files.cmake)

# The examples and the sample installation stay in share/vandrel, from where
# the package makes the first installation folder; the documents point there.
install(CODE "
  set(doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  file(MAKE_DIRECTORY \"\${doc}\")
  file(REMOVE \"\${doc}/examples\")
  file(CREATE_LINK ../../vandrel \"\${doc}/examples\" SYMBOLIC)
")
