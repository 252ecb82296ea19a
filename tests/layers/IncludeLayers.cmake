# Every #include of a project header in src/, tools/ and bench/ goes down the
# layers of src/, never up or sideways: the include path is all of src/, so a
# wrong include would still build. Run as:
# cmake -DPROJECT_DIR=<the project's root> -P IncludeLayers.cmake
#
cmake_minimum_required(VERSION 3.25)

# Each folder and the folders of src/ it may include besides its own.
set(below_app "model;platform;settings;radio;recordings;display;scans;engine;alarms;analyzer")
set(allowed_src/platform "")
set(allowed_src/model "")
set(allowed_src/settings "model;platform")
set(allowed_src/radio "model;platform;settings")
set(allowed_src/recordings "model;platform")
set(allowed_src/display "model;platform")
set(allowed_src/alarms "model;platform;recordings;engine")
set(allowed_src/scans "model;platform;recordings;settings")
set(allowed_src/engine "model;platform;settings;radio;recordings;scans")
# The analyzer takes masks and events from alarms; it links no engine, so not the alarms' front end.
set(allowed_src/analyzer "model;platform;recordings;settings;alarms")
set(allowed_src/server "model;platform;recordings")
set(allowed_src/report "model;platform;recordings;analyzer")
set(allowed_src/app "${below_app}")
# The programs without a window stay off the window's layers.
set(allowed_tools/radio-sim "platform")
set(allowed_tools/recorder "model;platform;settings;radio;recordings;scans;engine;alarms;server")
set(allowed_tools/report "model;platform;settings;recordings;alarms;analyzer;report")
set(allowed_tools/survey-example "model;platform;recordings")
set(allowed_tools/screenshot "${below_app};app")
set(allowed_bench "${below_app};app;alarms;server;report")

file(GLOB sourceFolders RELATIVE ${PROJECT_DIR} ${PROJECT_DIR}/src/* ${PROJECT_DIR}/tools/*)
set(problems "")
foreach(folder IN LISTS sourceFolders ITEMS bench)
  if(NOT IS_DIRECTORY ${PROJECT_DIR}/${folder})
    continue()
  endif()
  if(NOT DEFINED allowed_${folder})
    string(APPEND problems "${folder} is not in the table of layers\n")
    continue()
  endif()
  # A folder of src/ is its own layer; tools and benchmarks have none in src/.
  string(REGEX REPLACE "^src/" "" own ${folder})
  file(GLOB_RECURSE sources ${PROJECT_DIR}/${folder}/*.h ${PROJECT_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "^#include \"([^\"/]+)/")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(target STREQUAL own OR target IN_LIST allowed_${folder})
        continue()
      endif()
      file(RELATIVE_PATH shown ${PROJECT_DIR} ${source})
      string(APPEND problems "${shown}: ${line} (${folder} may include ${allowed_${folder}})\n")
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layers:\n${problems}")
endif()
