# Test and fuzz helpers.

find_package(GTest REQUIRED)
include(GoogleTest)

# Headers the test programs include over and over: GoogleTest and the standard library for every
# test, Qt Widgets besides for the tests of Qt hosts. Each set is compiled once, by a target of
# its own, and reused by every test source (see korvalin_precompile_test_headers).
set(KORVALIN_TEST_PCH_HEADERS
  <gtest/gtest.h> <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <thread>
  <vector> <unistd.h>)
set(KORVALIN_QT_TEST_PCH_HEADERS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QKeyEvent>
  <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMenuBar> <QMessageBox> <QMouseEvent> <QPushButton>
  <QTabWidget> <QTimer> <QWidget>)

# korvalin_linked_targets(<out> <target>): every target <target> links to, directly or through
# the targets it links.
function(korvalin_linked_targets out target)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(libraries ${current} ${property})
      foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(TARGET ${library})
          list(APPEND todo ${library})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# korvalin_precompile_test_headers(<dir>): every GoogleTest program defined in <dir> and the
# folders below it reuses the precompiled headers of its kind. A precompiled header is only
# valid for sources compiled with the same flags, so Qt programs (position-independent, Qt's
# definitions) have their own; programs using Qt without Widgets keep plain compilation.
function(korvalin_precompile_test_headers dir)
  if(NOT TARGET korvalin_test_pch)
    file(WRITE ${PROJECT_BINARY_DIR}/korvalin_test_pch.cpp "// Compiles the tests' precompiled headers.\n")
    add_library(korvalin_test_pch OBJECT ${PROJECT_BINARY_DIR}/korvalin_test_pch.cpp)
    target_link_libraries(korvalin_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(korvalin_test_pch PRIVATE ${KORVALIN_TEST_PCH_HEADERS})
    if(TARGET Qt6::Widgets)
      add_library(korvalin_qt_test_pch OBJECT ${PROJECT_BINARY_DIR}/korvalin_test_pch.cpp)
      target_link_libraries(korvalin_qt_test_pch PRIVATE GTest::gtest Qt6::Widgets)
      target_precompile_headers(korvalin_qt_test_pch PRIVATE ${KORVALIN_TEST_PCH_HEADERS}
                                                           ${KORVALIN_QT_TEST_PCH_HEADERS})
    endif()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    korvalin_linked_targets(linked ${target})
    if(NOT "GTest::gtest" IN_LIST linked)
      continue()
    endif()
    if("Qt6::Widgets" IN_LIST linked AND TARGET korvalin_qt_test_pch)
      target_precompile_headers(${target} REUSE_FROM korvalin_qt_test_pch)
    elseif(NOT "Qt6::Core" IN_LIST linked)
      target_precompile_headers(${target} REUSE_FROM korvalin_test_pch)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    korvalin_precompile_test_headers(${subdir})
  endforeach()
endfunction()

# korvalin_test(<name> SOURCES ... DEPENDS ... [ENVIRONMENT ...])
# One GoogleTest executable per subsystem; every TEST becomes a CTest entry.
function(korvalin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVALIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             KORVALIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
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
