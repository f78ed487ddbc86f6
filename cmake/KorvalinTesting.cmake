# Test and fuzz helpers.

find_package(GTest REQUIRED)
include(GoogleTest)

# GoogleTest and the standard headers, compiled once for every test program without Qt (those
# with Qt are compiled with Qt's own flags, which a header compiled without them cannot serve).
file(WRITE ${PROJECT_BINARY_DIR}/korvalin_test_pch.cpp "// Compiles the tests' precompiled header.\n")
add_library(korvalin_test_pch OBJECT ${PROJECT_BINARY_DIR}/korvalin_test_pch.cpp)
target_link_libraries(korvalin_test_pch PRIVATE GTest::gtest)
target_precompile_headers(korvalin_test_pch PRIVATE <gtest/gtest.h> ${KORVALIN_PRECOMPILED_STANDARD_HEADERS})

# Every test sees the machine scripts/setup.sh makes, whatever else this one holds: text is
# measured with the fonts the setup installs and no other (tests/fonts/fonts.conf.in), and no
# Qt style or platform theme a user chose elsewhere (QT_STYLE_OVERRIDE, QT_QPA_PLATFORMTHEME)
# changes how the windows are laid out.
set(KORVALIN_TEST_FONTS_DIR ${PROJECT_BINARY_DIR}/test-fonts)
configure_file(${PROJECT_SOURCE_DIR}/tests/fonts/fonts.conf.in ${KORVALIN_TEST_FONTS_DIR}/fonts.conf @ONLY)
# Every test also keeps to the build folder: its home and user folders are folders of the build, so
# no test writes a profile, a bus service file or a cache into the home of the user running it;
# and the windows go to Qt's offscreen platform, never to a display the user has.
set(KORVALIN_TEST_FOLDERS HOME=${PROJECT_BINARY_DIR}/test-home XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/xdg-config
    XDG_DATA_HOME=${PROJECT_BINARY_DIR}/xdg-data XDG_STATE_HOME=${PROJECT_BINARY_DIR}/xdg-state
    XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/xdg-cache)
foreach(folder IN LISTS KORVALIN_TEST_FOLDERS)
  string(REGEX REPLACE "^[A-Z_]+=" "" folder "${folder}")
  file(MAKE_DIRECTORY ${folder})
endforeach()
set(KORVALIN_TEST_MACHINE "FONTCONFIG_FILE=${KORVALIN_TEST_FONTS_DIR}/fonts.conf" "QT_STYLE_OVERRIDE=" "QT_QPA_PLATFORMTHEME="
    ${KORVALIN_TEST_FOLDERS} "QT_QPA_PLATFORM=offscreen")

# korvalin_test(<name> SOURCES ... DEPENDS ... [ENVIRONMENT ...])
# One GoogleTest executable per subsystem; every TEST becomes a CTest entry.
function(korvalin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVALIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             KORVALIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(with_qt FALSE)
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(dependency MATCHES "^Qt6::|_ui$")
      set(with_qt TRUE)
    endif()
  endforeach()
  # GCC spends its time writing the instrumented code, not reading headers: the shared header
  # gains it little, so only clang builds use it.
  if(NOT with_qt AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(${name} REUSE_FROM korvalin_test_pch)
  endif()
  korvalin_discover_tests(${name} ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()

# korvalin_discover_tests(<target> [ENVIRONMENT var=value...] [PROPERTIES name value...])
# Registers every TEST of a GoogleTest program with CTest, each run with the test machine's
# environment (KORVALIN_TEST_MACHINE), the given variables after it.
# The environment is not handed to gtest_discover_tests: it flattens a list-valued property, so
# that only the first variable would reach the test. It is set instead by a script CTest reads
# after the discovered tests, with the whole list in one argument.
function(korvalin_discover_tests target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT;PROPERTIES" ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
  set(environment ${KORVALIN_TEST_MACHINE} ${ARG_ENVIRONMENT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# korvalin_fuzz_target(<name> SOURCE <file defining LLVMFuzzerTestOneInput> DEPENDS ... CORPUS <dir>...)
# Always builds a replay program that feeds every file of the corpus folders through the target, registered
# as a CTest, so that whatever fuzzing once found stays fixed. With KORVALIN_FUZZ=ON (clang)
# it also builds the libFuzzer binary <name>_fuzzer.
function(korvalin_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPENDS;CORPUS" ${ARGN})
  add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPENDS})
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${ARG_CORPUS})
  if(KORVALIN_FUZZ)
    add_executable(${name}_fuzzer ${ARG_SOURCE})
    target_link_libraries(${name}_fuzzer PRIVATE ${ARG_DEPENDS})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
