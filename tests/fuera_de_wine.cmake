# The tests of the Windows build that do not run under Wine, each with its reason. Every other
# test of the programs built for Windows runs under Wine (scripts/windows_checks.sh).

# Whole test files, by name: they drive POSIX facilities that Windows does not have (fork and
# waitpid, popen of shell pipelines, signals, /proc, environment changes through setenv), to test
# behaviour whose Windows side the engine-life check programs (tests/desktop/windows) cover.
set(FONDALIA_ARCHIVOS_FUERA_DE_WINE
  # fork: appends from several processes at once
  archivos_test.cpp
  # popen of a shell pipeline around the catalogue checker
  idiomas_test.cpp
  # popen of the executable through a shell with redirections
  linea_de_comandos_test.cpp
  # fork: log writers in several processes
  registro_test.cpp
  # prctl, rlimits, /proc/self/fd, XDG_RUNTIME_DIR: the Linux resident engine
  servicio_test.cpp
  # POSIX sockets for the loopback listener's hostile clients
  spotify_test.cpp
  # unistd: file modes of written wallpapers
  escritura_test.cpp
  # Linux installation: systemctl stand-ins, freedesktop entries
  instalacion_test.cpp
  manifiesto_test.cpp
  # the Linux desktop on a virtual X display (the Windows program end to end under Wine is
  # scripts/windows_e2e.sh)
  e2e_test.cpp
  # lstat and file modes: links and folders planted by another local user
  hostil_test.cpp
  # interposes getaddrinfo through the dynamic linker (ELF symbol interposition)
  dns_mudo_test.cpp
)

# Single tests, as "program:Suite.Test".
set(FONDALIA_FUERA_DE_WINE
  # the replaced file is told by its inode number, which Windows' C runtime reports as 0
  "test_engine:Configuracion.TheWriterReplacesTheFileInsteadOfRewritingIt"
  # POSIX permission bits: Windows' files take the user's folder's access rules instead
  "test_engine:Configuracion.AFileWithAKeyOrATokenIsMadeTheOwnersAlone"
  # they measure names in UTF-8 bytes, Linux's limit; Windows counts UTF-16 units
  "test_rendering:Composer.CoverCacheNamesFitAndNeverCollide"
  "test_interrupcion:Interrupcion.DosTemasCortadosIgualNoCompartenFondo"
  "test_interrupcion:Interrupcion.NombresLargosEnCualquierEscrituraDanSuFondo"
  # Wine's DirectWrite has no system font fallback (MapCharacters finds no face), and no colour
  # emoji face: these check the faces Windows itself would give
  "test_rendering:Composer.EveryFontOfThisPlatformLoadsAndMissingOnesNameTheFile"
  "test_rendering:RespaldoDeFuentes.ElRespaldoLlevaElPesoDeLaLinea"
  "test_rendering:RespaldoDeFuentes.LosEmojiSonDibujosEnColorDeLaCaraDeColor"
  "test_rendering:RespaldoDeFuentes.LosHanTomanLaFormaDeSusLectores"
  "test_rendering:RespaldoDeFuentes.UnaLineaEnNegritaCaeEnCarasNegritas"
)

# `fuentes` without the files that cannot run under Wine.
function(fondalia_sin_fuera_de_wine variable)
  set(quedan "")
  foreach(f IN LISTS ARGN)
    get_filename_component(nombre ${f} NAME)
    if(NOT nombre IN_LIST FONDALIA_ARCHIVOS_FUERA_DE_WINE)
      list(APPEND quedan ${f})
    endif()
  endforeach()
  set(${variable} ${quedan} PARENT_SCOPE)
endfunction()

# `variable` gets the --gtest_filter argument that leaves out the listed tests of `programa`.
function(fondalia_filtro_wine programa variable)
  set(fuera "")
  foreach(entrada IN LISTS FONDALIA_FUERA_DE_WINE)
    if(entrada MATCHES "^${programa}:(.+)$")
      list(APPEND fuera ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(fuera)
    list(JOIN fuera ":" fuera)
    set(${variable} "--gtest_filter=-${fuera}" PARENT_SCOPE)
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()
