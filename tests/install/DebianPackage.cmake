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

execute_process(COMMAND dpkg-deb --field ${deb} Package Version Architecture Maintainer Depends Description
  OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(expected "Package: spectrumscope" "Version: ${VERSION}" "Architecture: ${arch}" "Maintainer: [^\n]*@"
    "Description: Spectrum analyzer front end for a 900 MHz radio on a serial line\n SpectrumScope drives"
    "Depends:[^\n]*libqt6core6" "Depends:[^\n]*libqt6gui6" "Depends:[^\n]*libqt6widgets6"
    "Depends:[^\n]*libqt6serialport6")
  if(NOT fields MATCHES "${expected}")
    message(SEND_ERROR "the control fields lack ${expected}:\n${fields}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
foreach(path ./usr/bin/spectrumscope ./usr/bin/radio-sim ./usr/${LIBDIR}/libspanbar.so.1.0.0
    ./usr/share/applications/spectrumscope.desktop ./usr/share/icons/hicolor/scalable/apps/spectrumscope.svg
    ./usr/share/doc/spectrumscope/README.md ./usr/share/doc/spectrumscope/docs/screenshot.png
    ./usr/share/doc/spectrumscope/docs/analyzer.png)
  string(REPLACE "." "\\." pattern "${path}")
  if(NOT contents MATCHES " ${pattern}(\n| ->)")
    message(SEND_ERROR "the package lacks ${path}")
  endif()
endforeach()
if(contents MATCHES "spectrumscope-record")
  message(SEND_ERROR "the window's package holds the recorder, which has a package of its own")
endif()

# The recorder's package: installable alone on a box without a desktop.
set(recorder ${WORK_DIR}/spectrumscope-record_${VERSION}_${arch}.deb)
if(NOT EXISTS ${recorder})
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "no ${recorder}; cpack made: ${made}")
endif()
execute_process(COMMAND dpkg-deb --field ${recorder} Package Version Architecture Depends Description
  OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
# Its description is its own, from the summary line on.
foreach(expected "Package: spectrumscope-record" "Version: ${VERSION}" "Architecture: ${arch}"
    "Description: Headless recorder of SpectrumScope surveys\n spectrumscope-record scans"
    "Depends:[^\n]*libqt6core6" "Depends:[^\n]*libqt6serialport6" "Depends:[^\n]*adduser"
    "Depends:[^\n]*libmicrohttpd12" "Depends:[^\n]*libsystemd0")
  if(NOT fields MATCHES "${expected}")
    message(SEND_ERROR "the recorder's control fields lack ${expected}:\n${fields}")
  endif()
endforeach()
if(fields MATCHES "libqt6(gui|widgets|opengl)|libgl|libx11|libxcb|libegl|libspanbar|Depends:[^\n]*spectrumscope")
  message(SEND_ERROR "the recorder's package depends on a GUI library or on the window:\n${fields}")
endif()
execute_process(COMMAND dpkg-deb --contents ${recorder} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
foreach(path ./usr/bin/spectrumscope-record ./usr/lib/systemd/system/spectrumscope-record@.service
    ./usr/share/doc/spectrumscope-record/README.md ./usr/share/doc/spectrumscope-record/web-view.conf
    ./usr/share/doc/spectrumscope-record/prometheus/spectrumscope-rules.yml)
  string(REPLACE "." "\\." pattern "${path}")
  if(NOT contents MATCHES " ${pattern}\n")
    message(SEND_ERROR "the recorder's package lacks ${path}")
  endif()
endforeach()
set(control ${WORK_DIR}/recorder-control)
file(REMOVE_RECURSE ${control})
execute_process(COMMAND dpkg-deb --control ${recorder} ${control} COMMAND_ERROR_IS_FATAL ANY)
foreach(script postinst prerm postrm)
  if(NOT EXISTS ${control}/${script})
    message(SEND_ERROR "the recorder's package has no ${script}")
    continue()
  endif()
  execute_process(COMMAND sh -c "test -x '${control}/${script}' && sh -n '${control}/${script}'"
    RESULT_VARIABLE unsound)
  if(unsound)
    message(SEND_ERROR "the recorder's ${script} is not an executable script of sound syntax")
  endif()
endforeach()
# The service runs the program where the package puts it.
set(unitDir ${WORK_DIR}/recorder-files)
file(REMOVE_RECURSE ${unitDir})
execute_process(COMMAND dpkg-deb --extract ${recorder} ${unitDir} COMMAND_ERROR_IS_FATAL ANY)
file(READ ${unitDir}/usr/lib/systemd/system/spectrumscope-record@.service unit)
if(NOT unit MATCHES "\nExecStart=/usr/bin/spectrumscope-record --device %f --data \\$\\{STATE_DIRECTORY\\}\n")
  message(SEND_ERROR "the packaged service does not run /usr/bin/spectrumscope-record:\n${unit}")
endif()
