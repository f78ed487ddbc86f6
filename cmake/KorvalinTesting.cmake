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
set(KORVALIN_TEST_MACHINE "FONTCONFIG_FILE=${KORVALIN_TEST_FONTS_DIR}/fonts.conf" "QT_STYLE_OVERRIDE=" "QT_QPA_PLATFORMTHEME=")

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
  set(environment ${KORVALIN_TEST_MACHINE} ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${environment}")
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
