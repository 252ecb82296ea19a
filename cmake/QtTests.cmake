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

# Every test carries exactly one label saying what it needs:
#   unit     nothing but its own process: no pseudo-terminal, no child process
#   sim      the simulated radio on a pseudo-terminal, or a built program
#   install  an installed tree or a package
#   soak     minutes of unattended running
set(SPECTRUMSCOPE_TEST_LABELS unit sim install soak)

function(spectrumscope_test_label name label)
  if(NOT label IN_LIST SPECTRUMSCOPE_TEST_LABELS)
    message(FATAL_ERROR "Test ${name}: label '${label}' is none of ${SPECTRUMSCOPE_TEST_LABELS}")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()

# The Qt headers under Qt Test and the windows, compiled once for every test
# instead of in each. A precompiled header serves only compiles that define
# what its own did, so every test links the same Qt modules as this target;
# Qt Test's own headers stay out, for they read each test's directories.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tests/TestHeaders.cpp CONTENT "")
add_library(test_headers OBJECT ${CMAKE_BINARY_DIR}/tests/TestHeaders.cpp)
set_target_properties(test_headers PROPERTIES AUTOMOC OFF AUTOUIC OFF)
target_link_libraries(test_headers PRIVATE Qt6::Widgets build_options)
target_precompile_headers(test_headers PRIVATE
  <QAbstractItemModel> <QCborMap> <QCoreApplication> <QDateTime> <QMetaObject> <QProcess>
  <QRegularExpression> <QTemporaryDir> <QThread> <QTimer> <QUrl> <QUuid> <QVariant>
  <QGuiApplication> <QIcon> <QImage> <QPixmap> <QRegion> <QVector4D> <QWindow>
  <QApplication> <QWidget>
  <chrono> <functional> <memory> <optional> <vector>)

# add_qt_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...> [CASES <function...>])
# One Qt Test runner per binary, run by ctest under the offscreen platform.
# With CASES, each function is a ctest entry of its own, so the long
# functions of one binary run side by side; a further entry fails when the
# binary has a function the list leaves out.
function(add_qt_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;CASES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets test_wait build_options ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM test_headers)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_CASES)
    add_qt_test_case(${name} BINARY ${name} LABEL "${ARG_LABEL}")
    return()
  endif()
  foreach(function IN LISTS ARG_CASES)
    add_qt_test_case(${name}.${function} BINARY ${name} LABEL "${ARG_LABEL}" FUNCTIONS ${function})
  endforeach()
  string(REPLACE ";" "," cases "${ARG_CASES}")
  add_test(NAME ${name}.cases
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${name}> -DCASES=${cases}
                   -P ${PROJECT_SOURCE_DIR}/cmake/ListedCases.cmake)
  spectrumscope_test_label(${name}.cases unit)
  spectrumscope_test_environment(${name}.cases)
endfunction()

# add_qt_test_case(<test> BINARY <binary> LABEL <label> FUNCTIONS <function...>)
# A second ctest entry for some of a binary's test functions, so a long
# binary can give a short case to the quick run.
function(add_qt_test_case name)
  cmake_parse_arguments(ARG "" "BINARY;LABEL" "FUNCTIONS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_BINARY} ${ARG_FUNCTIONS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  spectrumscope_test_label(${name} "${ARG_LABEL}")
  spectrumscope_test_environment(${name})
endfunction()
