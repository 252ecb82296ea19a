# spectrumscope_test_environment(<test>)
# Runs the test under the offscreen platform with a scratch home and XDG
# directories of its own, so that no test reads or writes the real home.
function(spectrumscope_test_environment name)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(runtime ${CMAKE_BINARY_DIR}/test-home/${name}-runtime)
  file(MAKE_DIRECTORY ${home} ${runtime})
  file(CHMOD ${runtime} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    QT_QPA_PLATFORM=offscreen
    HOME=${home}
    XDG_CONFIG_HOME=${home}/.config
    XDG_DATA_HOME=${home}/.local/share
    XDG_STATE_HOME=${home}/.local/state
    XDG_CACHE_HOME=${home}/.cache
    XDG_RUNTIME_DIR=${runtime})
endfunction()

# add_qt_test(<name> SOURCES <files...> LIBS <targets...>)
# One Qt Test runner per binary, run by ctest under the offscreen platform.
function(add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test build_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  spectrumscope_test_environment(${name})
endfunction()
