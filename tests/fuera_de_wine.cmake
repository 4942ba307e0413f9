# The tests of the Windows build that do not run under Wine, each with its reason. Every other
# test of the programs built for Windows runs under Wine (scripts/windows_checks.sh).
set(FONDALIA_FUERA_DE_WINE
)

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
