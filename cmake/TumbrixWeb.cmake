# The web build (Debian's emscripten): the libraries scripts/build-web-libs builds into
# TUMBRIX_WEB_PREFIX under the target names the modules use, the compiler's gaps filled, and the
# helpers that make the page and the node tools.

set(TUMBRIX_WEB_PREFIX "" CACHE PATH "Prefix of the libraries built for the web (printed by scripts/build-web-libs)")
set(TUMBRIX_WEB_OUTPUT_DIR "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
if(NOT IS_DIRECTORY "${TUMBRIX_WEB_PREFIX}/include" OR NOT IS_DIRECTORY "${TUMBRIX_WEB_PREFIX}/lib")
  message(FATAL_ERROR "TUMBRIX_WEB_PREFIX must be the prefix printed by scripts/build-web-libs")
endif()
set(prefix "${TUMBRIX_WEB_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${prefix}")
list(APPEND CMAKE_PREFIX_PATH "${prefix}")
set(OPENSSL_ROOT_DIR "${prefix}")
set(OPENSSL_USE_STATIC_LIBS ON)

# libc++ 13 has the coroutine library only as <experimental/coroutine> and parses no floating-point
# numbers in std::from_chars; web/compat fills both gaps for this build only.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# Header-only libraries, copied from the desktop's -dev packages into the prefix.
set(web_packages "${CMAKE_BINARY_DIR}/web-packages")
function(tumbrix_web_header_package package target)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
  file(WRITE "${web_packages}/${package}/${package}Config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${prefix}/include\"\n"
    "    INTERFACE_COMPILE_DEFINITIONS \"${ARG_DEFINITIONS}\")\n"
    "endif()\n")
  # The desktop's own package, so whatever version the desktop build accepts.
  file(WRITE "${web_packages}/${package}/${package}ConfigVersion.cmake"
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
  set(${package}_DIR "${web_packages}/${package}" CACHE PATH "" FORCE)
endfunction()
tumbrix_web_header_package(glm glm::glm)
tumbrix_web_header_package(nlohmann_json nlohmann_json::nlohmann_json)
tumbrix_web_header_package(tomlplusplus tomlplusplus::tomlplusplus)
tumbrix_web_header_package(spdlog spdlog::spdlog DEFINITIONS "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")

# The compiled libraries, under the pkg-config target names the desktop build makes.
function(tumbrix_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM ARG_LIBS PREPEND "${prefix}/lib/lib")
  list(TRANSFORM ARG_LIBS APPEND ".a")
  set_target_properties(${target} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
endfunction()
tumbrix_web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES "${prefix}/include;${prefix}/include/SDL2")
tumbrix_web_library(PkgConfig::SDL2_TTF LIBS SDL2_ttf freetype INCLUDES "${prefix}/include;${prefix}/include/SDL2")
tumbrix_web_library(PkgConfig::SDL2_MIXER LIBS SDL2_mixer INCLUDES "${prefix}/include;${prefix}/include/SDL2")
tumbrix_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath
  INCLUDES "${prefix}/include/bullet")

# tumbrix_web_page(<target>): the game as a page in TUMBRIX_WEB_OUTPUT_DIR: index.html from web/,
# <target>.js, <target>.wasm and <target>.data, the content the program reads preloaded at the
# paths the page's script hands it.
function(tumbrix_web_page target)
  set(out "${TUMBRIX_WEB_OUTPUT_DIR}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${out}")
  # The fonts the renderer opens, cut down to the scripts the game's texts use (Latin and Cyrillic):
  # a tenth of the download. They keep their desktop paths inside the page.
  find_program(PYFTSUBSET pyftsubset REQUIRED)
  set(fonts /usr/share/fonts/truetype/dejavu)
  set(subset_dir "${CMAKE_BINARY_DIR}/web-fonts")
  set(preload_fonts)
  set(subset_fonts)
  foreach(font DejaVuSans DejaVuSans-Bold)
    add_custom_command(OUTPUT "${subset_dir}/${font}.ttf"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${subset_dir}"
      COMMAND ${PYFTSUBSET} "${fonts}/${font}.ttf" "--unicodes=U+0020-007E,U+00A0-017F,U+0400-04FF,U+2000-206F,U+20AC"
        "--output-file=${subset_dir}/${font}.ttf"
      DEPENDS "${fonts}/${font}.ttf"
      COMMENT "Subsetting ${font} for the page"
      VERBATIM)
    list(APPEND subset_fonts "${subset_dir}/${font}.ttf")
    list(APPEND preload_fonts "SHELL:--preload-file ${subset_dir}/${font}.ttf@${fonts}/${font}.ttf")
  endforeach()
  add_custom_target(${target}_fonts DEPENDS ${subset_fonts})
  add_dependencies(${target} ${target}_fonts)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sUSE_SDL=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -lidbfs.js
    # SDL2 built from source calls into these library functions from its JavaScript.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-functions.json"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/tumbrix.pre.js"
    "SHELL:--preload-file ${TUMBRIX_CONTENT_DIR}@/content"
    # The sounds are made by the page as it starts (app/page_content.h).
    "SHELL:--exclude-file ${TUMBRIX_GENERATED_CONTENT_DIR}/Sound"
    "SHELL:--preload-file ${TUMBRIX_GENERATED_CONTENT_DIR}@/generated-content"
    ${preload_fonts})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/web/tumbrix.pre.js" "${CMAKE_SOURCE_DIR}/web/library-functions.json" ${subset_fonts})
  # Copied again whenever it changes (CMake reconfigures on its own then).
  configure_file("${CMAKE_SOURCE_DIR}/web/index.html" "${out}/index.html" COPYONLY)
endfunction()

# tumbrix_web_node_tool(<target>): a command-line tool run by node with the real file system.
function(tumbrix_web_node_tool target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864)
endfunction()
