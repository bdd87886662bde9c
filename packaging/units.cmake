# The systemd units in deploy/ name the paths of the default install prefix, /usr/local, so that
# they can be copied by hand from the source tree. Installed, they name this build's paths: the
# game's folder (games/ in the Debian package), the levels' and the gateway's. systemd reads units
# from both /usr/lib/systemd/system and /usr/local/lib/systemd/system; none is enabled by the
# install.
set(TRAPWALK_UNIT_DESTINATION lib/systemd/system)

# trapwalk_install_unit(UNIT COMPONENT [EXCLUDE_FROM_ALL]): deploy/UNIT with this build's paths,
# installed with COMPONENT.
function(trapwalk_install_unit unit component)
  set(source ${CMAKE_SOURCE_DIR}/deploy/${unit})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  # The header tells how to copy the unit by hand from the source tree: here it is installed.
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" text "${text}")
  string(PREPEND text "# Installed by trapwalk's install with its paths; deploy/${unit} in its source "
                      "tree tells more.\n")
  string(REPLACE "/usr/local/share/trapwalk" "${TRAPWALK_INSTALLED_LEVEL_DIR}" text "${text}")
  string(REPLACE "/usr/local/bin/trapwalk-web" "${CMAKE_INSTALL_FULL_BINDIR}/trapwalk-web" text
                 "${text}")
  # The game's path, but not the gateway's, which begins with it.
  string(REGEX REPLACE "/usr/local/bin/trapwalk([^-])"
                       "${CMAKE_INSTALL_PREFIX}/${TRAPWALK_INSTALL_GAMEDIR}/trapwalk\\1" text
                       "${text}")
  set(installed ${CMAKE_BINARY_DIR}/deploy/${unit})
  # Written only when it changes, so that an install finds it as old as it was.
  set(before "")
  if(EXISTS ${installed})
    file(READ ${installed} before)
  endif()
  if(NOT before STREQUAL text)
    file(WRITE ${installed} "${text}")
  endif()
  install(FILES ${installed} DESTINATION ${TRAPWALK_UNIT_DESTINATION} COMPONENT ${component}
          ${ARGN})
endfunction()
