# KESTRIN_HEADER_CHECK: every header of our own is compiled alone, as a translation unit of its
# own, with the include folders, definitions and libraries of the target that holds it, whether or
# not a source file of the same name includes it first: that source may include another header
# before it, or instantiate a template a header's inline code leaves incomplete. Together with a
# file-by-file build without precompiled headers this finds an include that a file or header
# relies on getting from somewhere else; the batched build of the test command cannot, as the
# files of a batch and the precompiled header lend each other their includes.
# kestrin_collect_targets is in Layers.cmake.

# kestrin_check_headers(<target> [CONTEXT <libs...>]): CONTEXT replaces the target's own
# libraries, for headers that the target holds but that its users compile.
function(kestrin_check_headers target)
  cmake_parse_arguments(K "" "" "CONTEXT" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(units)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set(unit ${CMAKE_BINARY_DIR}/headercheck/${relative}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${source}\"\n")
    list(APPEND units ${unit})
  endforeach()
  if(NOT units)
    return()
  endif()
  set(check ${target}_headercheck)
  add_library(${check} OBJECT ${units})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF DISABLE_PRECOMPILE_HEADERS ON)
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  if(K_CONTEXT)
    target_link_libraries(${check} PRIVATE ${K_CONTEXT})
  elseif(type STREQUAL "EXECUTABLE")
    get_target_property(libs ${target} LINK_LIBRARIES)
    target_link_libraries(${check} PRIVATE ${libs})
  else()
    target_link_libraries(${check} PRIVATE ${target})
  endif()
endfunction()

function(kestrin_check_all_headers)
  kestrin_collect_targets(${PROJECT_SOURCE_DIR} targets)
  # The helpers of tests/support that are headers only serve suites of every kind: they are
  # compiled with every library of ours, GoogleTest and the widgets.
  set(libraries)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND target MATCHES "^kestrin_" AND NOT target MATCHES "^kestrin_pch_")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  foreach(target ${targets})
    if(target STREQUAL "kestrin_testsupport")
      if(KESTRIN_GUI)
        kestrin_check_headers(${target} CONTEXT ${libraries} GTest::gmock Qt6::Test Qt6::Widgets)
      endif()
    else()
      kestrin_check_headers(${target})
    endif()
  endforeach()
endfunction()
