# Warnings of our own code, per compiler. FONDALIA_WERROR turns them into errors (CI builds with it
# on, so a warning never lands).
option(FONDALIA_WERROR "Treat warnings in Fondalia's code as errors" OFF)

if(MSVC)
  add_compile_options(/W4)
  if(FONDALIA_WERROR)
    add_compile_options(/WX)
  endif()
else()
  # A function defined outside an anonymous namespace must be declared in a header first, so a
  # helper meant for one file cannot be exported by accident. GCC calls that check
  # -Wmissing-declarations; Clang's flag of that name checks something else, and its
  # -Wmissing-prototypes is the one that matches.
  add_compile_options(-Wall -Wextra -Wshadow)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-Wmissing-prototypes)
  else()
    add_compile_options(-Wmissing-declarations)
  endif()
  # GCC 12 reports overlapping copies inside libstdc++'s own std::string code at -O3 (GCC bug
  # 105329, fixed in GCC 13): not our code's, and it would stop the -O3 builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
  endif()
  if(FONDALIA_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
