# Run at every build (cmake -P): writes the version and build text into OUT, touching the file only
# when they changed, so that a build without a new commit recompiles nothing.
execute_process(COMMAND git describe --tags --always --dirty
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE KESTRIN_BUILD OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR KESTRIN_BUILD STREQUAL "")
  set(KESTRIN_BUILD ${KESTRIN_VERSION})
endif()
configure_file(${SOURCE_DIR}/cmake/buildinfo.cpp.in ${OUT} @ONLY)
