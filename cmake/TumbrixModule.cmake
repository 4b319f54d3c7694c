# Shared helpers for the engine and game modules.

set(TUMBRIX_WARNINGS -Wall -Wextra -Wpedantic)
if(TUMBRIX_WERROR)
  list(APPEND TUMBRIX_WARNINGS -Werror)
endif()

# tumbrix_module(<name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [DESKTOP_SOURCES ...] [WEB_SOURCES ...])
# A static library tumbrix_<name> with the alias tumbrix::<name>; public headers
# live in include/, private sources and headers in src/ (every src/*.cpp is built, except that
# the files named under DESKTOP_SOURCES or WEB_SOURCES, relative to src/, are built only there).
function(tumbrix_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;DESKTOP_SOURCES;WEB_SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(EMSCRIPTEN)
    set(left_out ${ARG_DESKTOP_SOURCES})
  else()
    set(left_out ${ARG_WEB_SOURCES})
  endif()
  foreach(file ${left_out})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/src/${file})
  endforeach()
  if(NOT sources)
    # Headers only (so far): an interface target keeps dependents configurable.
    add_library(tumbrix_${name} INTERFACE)
    add_library(tumbrix::${name} ALIAS tumbrix_${name})
    target_include_directories(tumbrix_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(tumbrix_${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(tumbrix_${name} STATIC ${sources})
  add_library(tumbrix::${name} ALIAS tumbrix_${name})
  target_include_directories(tumbrix_${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(tumbrix_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(tumbrix_${name} PRIVATE ${TUMBRIX_WARNINGS})
endfunction()

# tumbrix_test(<name> DEPS ... [SOURCES ...] [LABELS ...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
# Without SOURCES every *_test.cpp of the folder is built into it.
function(tumbrix_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TUMBRIX_SANITIZE)
    target_compile_definitions(${name} PRIVATE TUMBRIX_SANITIZED=1)
  endif()
  target_compile_options(${name} PRIVATE ${TUMBRIX_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    TUMBRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TUMBRIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
