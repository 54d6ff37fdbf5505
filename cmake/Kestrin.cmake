# Shared target helpers. Sources are globbed per folder so that adding a file needs no CMake edit.

set(KESTRIN_PCH_CORE <QByteArray> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant>
    <memory> <vector> <string> <functional>)
set(KESTRIN_PCH_GUI ${KESTRIN_PCH_CORE} <QWidget> <QDialog> <QMainWindow> <QLabel> <QPushButton>
    <QLineEdit> <QComboBox> <QTreeWidget> <QMessageBox>)

# Each kind of precompiled header is compiled once, in a small host library, and every target of
# that kind reuses it: compiling one per target cost about a fifth of a cold build. The hosts link
# what the headers need, so they get the same Qt definitions and position-independence flags as
# the targets that reuse them.
function(kestrin_pch_host name)
  cmake_parse_arguments(K "" "" "LIBS;HEADERS" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Compiles the shared precompiled header.\n")
  add_library(${name} STATIC ${src})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  target_precompile_headers(${name} PRIVATE ${K_HEADERS})
endfunction()
# The suites' own code is compiled without optimisation in every build: what they test, the
# libraries and programs, keeps the build's level (-O2, or -O1 under the sanitizers). Their code is
# mostly calls and checks; compiling it at -O0 took 0.8 of the -O1 time under gcc and 0.37 under
# clang with the sanitizers, where optimising instrumented test bodies cost the most. A precompiled
# header must be built as its users are, so the suites' headers are too.
set(KESTRIN_SUITE_OPTIONS -O0)
kestrin_pch_host(kestrin_pch_core LIBS Qt6::Core HEADERS ${KESTRIN_PCH_CORE})
kestrin_pch_host(kestrin_pch_test LIBS Qt6::Core GTest::gtest HEADERS ${KESTRIN_PCH_CORE} <gtest/gtest.h>)
target_compile_options(kestrin_pch_test PRIVATE ${KESTRIN_SUITE_OPTIONS})
if(KESTRIN_GUI)
  kestrin_pch_host(kestrin_pch_gui LIBS Qt6::Widgets HEADERS ${KESTRIN_PCH_GUI})
  kestrin_pch_host(kestrin_pch_guitest LIBS Qt6::Widgets GTest::gtest HEADERS ${KESTRIN_PCH_GUI} <gtest/gtest.h>)
  target_compile_options(kestrin_pch_guitest PRIVATE ${KESTRIN_SUITE_OPTIONS})
endif()

# kestrin_library(<target> <folder> [GUI] LIBS <libs...>)
function(kestrin_library target folder)
  cmake_parse_arguments(K "GUI" "" "LIBS;EXCLUDE;INCLUDES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  foreach(ex ${K_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder whose code has not been written yet: an interface target keeps the graph whole.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${K_INCLUDES})
    target_link_libraries(${target} INTERFACE ${K_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${K_INCLUDES})
  target_link_libraries(${target} PUBLIC ${K_LIBS})
  if(K_GUI)
    target_precompile_headers(${target} REUSE_FROM kestrin_pch_gui)
  else()
    target_precompile_headers(${target} REUSE_FROM kestrin_pch_core)
  endif()
endfunction()

# kestrin_test(<folder> [HEADLESS] LIBS <libs...>): one GoogleTest executable per tests/ folder.
# Headless suites also run in the sanitizer build.
function(kestrin_test folder)
  cmake_parse_arguments(K "HEADLESS" "" "LIBS" ${ARGN})
  if(NOT K_HEADLESS AND NOT KESTRIN_GUI)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${srcs} ${PROJECT_SOURCE_DIR}/tests/main/testmain.cpp)
  target_link_libraries(${target} PRIVATE ${K_LIBS} kestrin_testsupport GTest::gtest GTest::gmock)
  if(NOT K_HEADLESS)
    target_compile_definitions(${target} PRIVATE KESTRIN_TEST_GUI)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
      KESTRIN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      KESTRIN_DEVSERVER_BIN="${KESTRIN_DEVSERVER_PATH}")
  if(K_HEADLESS)
    target_precompile_headers(${target} REUSE_FROM kestrin_pch_test)
  else()
    target_precompile_headers(${target} REUSE_FROM kestrin_pch_guitest)
  endif()
  target_compile_options(${target} PRIVATE ${KESTRIN_SUITE_OPTIONS})
  gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${folder}")
  set_property(GLOBAL APPEND PROPERTY KESTRIN_TEST_TARGETS ${target})
endfunction()
