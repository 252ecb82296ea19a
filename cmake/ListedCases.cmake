# cmake -DBINARY=<test binary> -DCASES=<f1,f2,...> -P ListedCases.cmake
# Fails when the binary has a test function that CASES leaves out, which
# would then never run.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${BINARY} -functions OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} -functions failed: ${result}")
endif()
string(REPLACE "," ";" cases "${CASES}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  if(NOT function IN_LIST cases)
    message(FATAL_ERROR "${BINARY}: ${function} is not among its CASES")
  endif()
endforeach()
