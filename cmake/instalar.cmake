# Installing the program: `cmake --install build --prefix P` lays out
#   P/lib/fondalia/        the executables, the window module and the text catalogue, side by side
#                          (the program finds its catalogue and module beside its own executable)
#   P/bin/fondalia         a link to lib/fondalia/fondalia
#   P/share/applications/fondalia.desktop and P/share/icons/hicolor/<n>x<n>/apps/fondalia.png
#   P/share/doc/fondalia/  README and copyright
# and CPack makes a Debian package of the same tree (`cpack --config build/CPackConfig.cmake`).
include(GNUInstallDirs)
set(FONDALIA_PROGRAMA "lib/fondalia")

# The icon theme's pictures, drawn by the program's own logo code at build time.
add_executable(fondalia-icono apps/fondalia_icono.cpp)
target_link_libraries(fondalia-icono PRIVATE fondalia_rendering)
set(FONDALIA_ICONOS ${CMAKE_BINARY_DIR}/iconos)
add_custom_command(OUTPUT ${FONDALIA_ICONOS}/256x256/apps/fondalia.png
  COMMAND fondalia-icono ${FONDALIA_ICONOS}
  DEPENDS fondalia-icono
  COMMENT "Drawing the icon theme's pictures")
add_custom_target(fondalia_iconos ALL DEPENDS ${FONDALIA_ICONOS}/256x256/apps/fondalia.png)

# Whatever of the program this build makes: the main executable, the resident engine, the
# players' listener and the window module.
foreach(programa fondalia FondaliaMotor fondalia-motor fondalia-escucha)
  if(TARGET ${programa})
    install(TARGETS ${programa} RUNTIME DESTINATION ${FONDALIA_PROGRAMA})
  endif()
endforeach()
foreach(modulo fondalia_ventana fondalia-ventana)
  if(TARGET ${modulo})
    install(TARGETS ${modulo} LIBRARY DESTINATION ${FONDALIA_PROGRAMA}
                              RUNTIME DESTINATION ${FONDALIA_PROGRAMA})
  endif()
endforeach()
install(DIRECTORY resources/idiomas DESTINATION ${FONDALIA_PROGRAMA})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK ../${FONDALIA_PROGRAMA}/fondalia
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/fondalia\" SYMBOLIC)")
install(FILES resources/linux/fondalia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${FONDALIA_ICONOS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES README.md resources/linux/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fondalia)
install(FILES resources/linux/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME fondalia)
# The changelog and the manual page, compressed as Debian wants them (no name, no time stamp).
if(UNIX)
  foreach(par "changelog|changelog.gz" "fondalia.1|fondalia.1.gz")
    string(REPLACE "|" ";" par "${par}")
    list(GET par 0 origen)
    list(GET par 1 destino)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/paquete/${destino}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/paquete
      COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/linux/${origen} > ${CMAKE_BINARY_DIR}/paquete/${destino}
      DEPENDS ${PROJECT_SOURCE_DIR}/resources/linux/${origen})
    list(APPEND FONDALIA_COMPRIMIDOS ${CMAKE_BINARY_DIR}/paquete/${destino})
  endforeach()
  add_custom_target(fondalia_paquete_docs ALL DEPENDS ${FONDALIA_COMPRIMIDOS})
  install(FILES ${CMAKE_BINARY_DIR}/paquete/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fondalia)
  install(FILES ${CMAKE_BINARY_DIR}/paquete/fondalia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "fondalia")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}.0")
set(CPACK_PACKAGE_CONTACT "Fondalia <hola@fondalia.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop wallpapers made from what you listen to")
set(CPACK_PACKAGE_DESCRIPTION
  "Fondalia turns what its user listens to on Last.fm or Spotify into 2560x1600\n\
desktop wallpapers: the album playing now, or a rotation of collages, word\n\
clouds, cards and a listening clock. A configuration window with a tray icon\n\
chooses the wallpapers and turns on the engine, a systemd user timer.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FONDALIA_WEB}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, so the library scan cannot see it. The typeface sets' font files
# are read by path (Debian's first, see src/rendering/linux/juegos_linux.cpp): without their
# packages the wallpapers come out in other faces.
set(FONDALIA_PAQUETES_DE_FUENTES fonts-open-sans fonts-roboto-slab fonts-noto-core fonts-noto-cjk
  fonts-noto-color-emoji fonts-dejavu-core fonts-dejavu-extra)
list(JOIN FONDALIA_PAQUETES_DE_FUENTES ", " FONDALIA_DEPENDE_DE_FUENTES)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, ${FONDALIA_DEPENDE_DE_FUENTES}")
# Found at run time rather than linked: the desktop's tools and the keyring library.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0, xdg-utils")
include(CPack)
