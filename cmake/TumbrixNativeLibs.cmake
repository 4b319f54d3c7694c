# The static SDL2_mixer and curl that scripts/build-native-libs builds from Debian's source packages
# into TUMBRIX_NATIVE_PREFIX, in place of the binary packages' shared ones: the game then loads at
# start neither the mixer's decoders nor curl's other protocols, with all they bring in.
if(NOT EXISTS "${TUMBRIX_NATIVE_PREFIX}/lib/libSDL2_mixer.a" OR NOT EXISTS "${TUMBRIX_NATIVE_PREFIX}/lib/libcurl.a")
  message(FATAL_ERROR "TUMBRIX_NATIVE_PREFIX ${TUMBRIX_NATIVE_PREFIX} lacks the libraries that "
                      "scripts/build-native-libs builds")
endif()
find_package(SDL2_mixer CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE SDL2_mixer::SDL2_mixer-static)
find_package(CURL CONFIG REQUIRED PATHS "${TUMBRIX_NATIVE_PREFIX}" NO_DEFAULT_PATH)
set_target_properties(CURL::libcurl PROPERTIES IMPORTED_GLOBAL TRUE)
