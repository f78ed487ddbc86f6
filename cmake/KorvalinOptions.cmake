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
                      $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overread> $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow>)
endif()

if(KORVALIN_SANITIZE)
  # Undefined behaviour is fatal: a sanitizer report fails the test that caused it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # The sanitized build is the test build: its reports need functions, files and lines, which
  # -g1 keeps, not the descriptions of every local variable and type, which made up most of the
  # objects the compiler wrote and the linker read. Debug in a build without the sanitizers.
  add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# lld links the many test programs and shared libraries several times faster than the default
# linker (Debian package lld); without it the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KORVALIN_HAVE_LLD)
if(KORVALIN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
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

# The standard headers the libraries' sources include most, compiled once and reused by every
# library (compiled with the same flags: position-independent when the libraries are shared).
file(WRITE ${PROJECT_BINARY_DIR}/korvalin_library_pch.cpp "// Compiles the libraries' precompiled headers.\n")
add_library(korvalin_library_pch OBJECT ${PROJECT_BINARY_DIR}/korvalin_library_pch.cpp)
if(KORVALIN_LIBRARY_KIND STREQUAL "SHARED")
  set_target_properties(korvalin_library_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
set(KORVALIN_PRECOMPILED_STANDARD_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <span> <string> <string_view> <utility> <vector>)
target_precompile_headers(korvalin_library_pch PRIVATE ${KORVALIN_PRECOMPILED_STANDARD_HEADERS})

# A unity build compiles a library's sources in batches, one translation unit per batch, so
# the headers they share are read once per batch instead of once per file. The test script
# builds that way; a plain build compiles every file alone, which keeps each file's own
# includes honest.
option(KORVALIN_UNITY_BUILD "Compile each library's sources in batches" OFF)

# Each subsystem folder is one library named korvalin_<folder>.
function(korvalin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(korvalin_${name} ${KORVALIN_LIBRARY_KIND} ${ARG_SOURCES})
  target_precompile_headers(korvalin_${name} REUSE_FROM korvalin_library_pch)
  set_target_properties(korvalin_${name} PROPERTIES UNITY_BUILD ${KORVALIN_UNITY_BUILD})
  if(KORVALIN_UNITY_BUILD)
    # A file that opens a namespace for its whole length would open it for the files after it
    # in a batch as well, where its names can make theirs ambiguous: such files compile alone.
    foreach(source IN LISTS ARG_SOURCES)
      file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${source} directives REGEX "^using namespace")
      if(directives)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_include_directories(korvalin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(korvalin_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
