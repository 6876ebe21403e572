# Run by CPack before it packs. Debian keeps games in /usr/games, so the door
# moves there in the package (cmake --install keeps both programs in bin); a
# package without its manual pages is refused.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT EXISTS ${root}/share/man/man6/gb53.6.gz)
    message(FATAL_ERROR "no manual pages: install scdoc (tools/install-deps.sh package), "
                        "then configure and build again")
  endif()
  file(MAKE_DIRECTORY ${root}/games)
  file(RENAME ${root}/bin/gb53 ${root}/games/gb53)
endif()
