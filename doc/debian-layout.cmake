# Run by CPack before it packs: Debian keeps games in /usr/games, so the door
# moves there in the package (cmake --install keeps both programs in bin).
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(CPACK_GENERATOR STREQUAL "DEB" AND EXISTS ${root}/bin/gb53)
  file(MAKE_DIRECTORY ${root}/games)
  file(RENAME ${root}/bin/gb53 ${root}/games/gb53)
endif()
