# The static SDL2, SDL2_ttf, SDL2_mixer and curl that scripts/build-native-libs builds from Debian's
# source packages into TUMBRIX_NATIVE_PREFIX, in place of the binary packages' shared ones: the game
# then loads at start neither the mixer's decoders nor curl's other protocols, with all they bring in,
# and its window's GL context comes from EGL without a GLX context made first.
foreach(library SDL2 SDL2_ttf SDL2_mixer curl)
  if(NOT EXISTS "${TUMBRIX_NATIVE_PREFIX}/lib/lib${library}.a")
    message(FATAL_ERROR "TUMBRIX_NATIVE_PREFIX ${TUMBRIX_NATIVE_PREFIX} lacks the libraries that "
                        "scripts/build-native-libs builds")
  endif()
endforeach()
find_package(SDL2 CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
find_package(SDL2_ttf CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
add_library(PkgConfig::SDL2_TTF INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::SDL2_TTF INTERFACE SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static)
find_package(SDL2_mixer CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE SDL2_mixer::SDL2_mixer-static SDL2::SDL2-static)
find_package(CURL CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
set_target_properties(CURL::libcurl PROPERTIES IMPORTED_GLOBAL TRUE)
