# The Windows build's pieces around the executables: the logo drawn into the icon file at build
# time (fondalia-icono run through the cross-compiling emulator, Wine) and embedded, with the
# version, in both executables. The self-contained folder, the installer, the zip and the Store
# layout are made from the build by scripts/windows_paquetes.sh.
add_executable(fondalia-icono apps/fondalia_icono.cpp)
target_link_libraries(fondalia-icono PRIVATE fondalia_rendering)

if(FONDALIA_SOLO_COMPILAR)
  return()  # nothing links there, so nothing can draw the icon
endif()
set(FONDALIA_ICO ${CMAKE_BINARY_DIR}/icono.ico)
add_custom_command(OUTPUT ${FONDALIA_ICO}
  COMMAND fondalia-icono --ico ${FONDALIA_ICO}
  DEPENDS fondalia-icono
  COMMENT "Drawing the program's icon file")
add_custom_target(fondalia_icono_ico DEPENDS ${FONDALIA_ICO})
set(FONDALIA_RC ${CMAKE_BINARY_DIR}/generado/fondalia.rc)
configure_file(resources/windows/fondalia.rc.in ${FONDALIA_RC} @ONLY)
foreach(programa fondalia FondaliaMotor)
  target_sources(${programa} PRIVATE ${FONDALIA_RC})
  add_dependencies(${programa} fondalia_icono_ico)
  set_source_files_properties(${FONDALIA_RC} TARGET_DIRECTORY ${programa}
    PROPERTIES OBJECT_DEPENDS ${FONDALIA_ICO})
endforeach()
