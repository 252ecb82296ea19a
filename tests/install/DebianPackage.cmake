# Makes the Debian package of the build in WORK_DIR and checks its name,
# control fields and contents.
# cmake -DCPACK=... -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DLIBDIR=... -P DebianPackage.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${WORK_DIR}/spectrumscope_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

execute_process(COMMAND dpkg-deb --field ${deb} Package Version Architecture Maintainer Depends
  OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(expected "Package: spectrumscope" "Version: ${VERSION}" "Architecture: ${arch}" "Maintainer: [^\n]*@"
    "Depends:[^\n]*libqt6core6" "Depends:[^\n]*libqt6gui6" "Depends:[^\n]*libqt6widgets6"
    "Depends:[^\n]*libqt6serialport6")
  if(NOT fields MATCHES "${expected}")
    message(SEND_ERROR "the control fields lack ${expected}:\n${fields}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
foreach(path ./usr/bin/spectrumscope ./usr/bin/radio-sim ./usr/${LIBDIR}/libspanbar.so.1.0.0
    ./usr/share/applications/spectrumscope.desktop ./usr/share/icons/hicolor/scalable/apps/spectrumscope.svg
    ./usr/share/doc/spectrumscope/README.md ./usr/share/doc/spectrumscope/docs/screenshot.png)
  string(REPLACE "." "\\." pattern "${path}")
  if(NOT contents MATCHES " ${pattern}(\n| ->)")
    message(SEND_ERROR "the package lacks ${path}")
  endif()
endforeach()
