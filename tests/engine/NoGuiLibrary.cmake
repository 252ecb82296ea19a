# The program names no GUI or widget library among the libraries it needs.
# Run as: cmake -DPROGRAM=<file> -P NoGuiLibrary.cmake
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\[libQt6[A-Za-z]+\\.so[^]]*\\]" needed "${dynamic}")
message(STATUS "${PROGRAM} needs ${needed}")
if(NOT needed MATCHES "libQt6Core")
  message(FATAL_ERROR "readelf shows no Qt library at all in ${PROGRAM}; the check would prove nothing")
endif()
if(needed MATCHES "libQt6(Gui|Widgets)")
  message(FATAL_ERROR "${PROGRAM} needs a GUI library: ${needed}")
endif()
