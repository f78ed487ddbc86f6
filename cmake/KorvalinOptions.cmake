# Compiler settings shared by every target of the project.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

find_program(KORVALIN_CCACHE ccache)
if(KORVALIN_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVALIN_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${KORVALIN_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12's optimiser warns inside its own <string> and <vector> (string concatenation, range
  # insert) about copies it has itself proven impossible; GCC 13 no longer does. Only optimised
  # builds see these, and the sanitized builds check the same code at run time.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict> $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>
                      $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overread>)
endif()

if(KORVALIN_SANITIZE)
  # Undefined behaviour is fatal: a sanitizer report fails the test that caused it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(KORVALIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVALIN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every library gets coverage instrumentation, so the fuzzers see into the readers they drive;
  # only the fuzz programs link the fuzzer's own main.
  # Undefined behaviour stops the fuzzer as it fails a test: a finding is never just printed.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# The sanitized build links some 150 test and benchmark programs. Linked statically, each
# would carry its own copy of every library with the sanitizers' per-check data, tens of
# gigabytes in all; as shared objects the libraries exist once. The programs users run stay
# self-contained.
if(KORVALIN_SANITIZE)
  set(KORVALIN_LIBRARY_KIND SHARED)
else()
  set(KORVALIN_LIBRARY_KIND STATIC)
endif()

# Each subsystem folder is one library named korvalin_<folder>.
function(korvalin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(korvalin_${name} ${KORVALIN_LIBRARY_KIND} ${ARG_SOURCES})
  target_include_directories(korvalin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(korvalin_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
