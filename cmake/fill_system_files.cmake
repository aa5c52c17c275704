# Run by `cmake --install` (see system_files.cmake): fills the install's
# paths into the units, the log rotation and the environment file, and
# installs them with the sysusers.d file. /etc belongs to a prefix of /usr,
# as for every package of the system; other prefixes keep their own etc.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(VANDREL_SYSCONFDIR /etc)
else()
  set(VANDREL_SYSCONFDIR "${prefix}/etc")
endif()
set(VANDREL_BINDIR "${prefix}/${fill_bindir}")
set(VANDREL_STATE_DIR "${fill_state_dir}")
set(VANDREL_DATADIR "${prefix}/${fill_datadir}/vandrel")

foreach(file callbookd.service vandrel.service vandrel.path vandrel.logrotate vandrel.default
             vandrel-check bbs-import.conf)
  configure_file("${fill_source}/${file}.in" "${fill_output}/${file}" @ONLY)
endforeach()
configure_file("${fill_source}/vandrel.timer" "${fill_output}/vandrel.timer" COPYONLY)
configure_file("${fill_source}/vandrel.sysusers" "${fill_output}/vandrel.conf" COPYONLY)

function(in_prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
in_prefix("${fill_unit_dir}" unit_dir)
in_prefix("${fill_sysusers_dir}" sysusers_dir)

file(INSTALL "${fill_output}/callbookd.service" "${fill_output}/vandrel.service"
     "${fill_output}/vandrel.path" "${fill_output}/vandrel.timer"
     DESTINATION "${unit_dir}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${fill_output}/vandrel.conf" DESTINATION "${sysusers_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${fill_output}/vandrel.logrotate" DESTINATION "${VANDREL_SYSCONFDIR}/logrotate.d"
     RENAME vandrel FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${fill_output}/vandrel.default" DESTINATION "${VANDREL_SYSCONFDIR}/default"
     RENAME vandrel FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# vandrel --check as the service runs it (user, folder, environment).
file(INSTALL "${fill_output}/vandrel-check" DESTINATION "${prefix}/${fill_bindir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
# An example drop-in for vandrel.service (an import folder outside the state folder).
file(INSTALL "${fill_output}/bbs-import.conf" DESTINATION "${prefix}/${fill_datadir}/vandrel"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
