# Read by cpack before it packs. The game finds its levels in a folder fixed when it was compiled,
# so a Debian package is made only from a build folder configured for the paths Debian uses.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr"
     OR NOT CPACK_TRAPWALK_INSTALL_GAMEDIR STREQUAL "games")
    message(FATAL_ERROR "a Debian package needs a build folder configured with "
                        "-DCMAKE_INSTALL_PREFIX=/usr -DTRAPWALK_INSTALL_GAMEDIR=games")
  endif()
endif()
