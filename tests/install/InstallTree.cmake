# Installs the build into an empty PREFIX and checks that the tree is the
# conventional one a package and other programs rely on.
# cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=... -DWITH_REPORT=0|1 -P InstallTree.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(expected
  bin/spectrumscope
  bin/radio-sim
  bin/spectrumscope-record
  lib/systemd/system/spectrumscope-record@.service
  share/doc/spectrumscope-record/README.md
  share/doc/spectrumscope-record/web-view.conf
  share/doc/spectrumscope-record/prometheus/prometheus.yml
  share/doc/spectrumscope-record/prometheus/spectrumscope-rules.yml
  share/doc/spectrumscope-record/prometheus/spectrumscope-rules.test.yml
  share/doc/spectrumscope-record/docs/manual/surveys.md
  ${LIBDIR}/libspanbar.so.1.0.0
  ${LIBDIR}/libspanbar.so.1
  ${LIBDIR}/libspanbar.so
  include/spanbar/Factory.h
  include/spanbar/PropertyBag.h
  include/spanbar/ScrollLong.h
  include/spanbar/Version.h
  include/spanbar/spanbar_export.h
  ${LIBDIR}/cmake/SpanBar/SpanBarConfig.cmake
  ${LIBDIR}/cmake/SpanBar/SpanBarConfigVersion.cmake
  ${LIBDIR}/cmake/SpanBar/SpanBarTargets.cmake
  ${LIBDIR}/pkgconfig/spanbar.pc
  share/applications/spectrumscope.desktop
  share/icons/hicolor/scalable/apps/spectrumscope.svg
  share/doc/spectrumscope/README.md
  share/doc/spectrumscope/docs/screenshot.png
  share/doc/spectrumscope/docs/analyzer.png
  share/doc/spectrumscope/docs/web-view.png
  share/doc/spectrumscope/docs/report-example.pdf
  share/doc/spectrumscope/docs/radio-sim.md
  share/doc/spectrumscope/docs/spanbar.md
  share/doc/spectrumscope/docs/manual/README.md)
if(WITH_REPORT)
  list(APPEND expected bin/spectrumscope-report)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(SEND_ERROR "missing from the installed tree: ${path}")
  endif()
endforeach()

foreach(link libspanbar.so.1 libspanbar.so)
  if(NOT IS_SYMLINK ${PREFIX}/${LIBDIR}/${link})
    message(SEND_ERROR "${LIBDIR}/${link} is not a link")
  endif()
endforeach()

# SpanBar's headers are its public face alone: the inner classes stay with the library's source.
file(GLOB headers RELATIVE ${PREFIX} ${PREFIX}/include/spanbar/*)
foreach(header IN LISTS headers)
  list(FIND expected ${header} listed)
  if(listed EQUAL -1)
    message(SEND_ERROR "not a header of SpanBar's public face: ${header}")
  endif()
endforeach()

# Nothing of the build tree and no test comes along.
file(GLOB_RECURSE installed RELATIVE ${PREFIX} LIST_DIRECTORIES false ${PREFIX}/*)
foreach(path IN LISTS installed)
  if(path MATCHES "Test$|\\.a$|/lastScan\\.dat$|ArdenoRevoRe\\.ini$")
    message(SEND_ERROR "does not belong in the installed tree: ${path}")
  endif()
endforeach()

execute_process(COMMAND readelf -d ${PREFIX}/bin/spectrumscope OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
file(RELATIVE_PATH fromBin ${PREFIX}/bin ${PREFIX}/${LIBDIR})
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[\\$ORIGIN:\\$ORIGIN/${fromBin}\\]")
  message(SEND_ERROR "the program's run path is not $ORIGIN:$ORIGIN/${fromBin}:\n${dynamic}")
endif()
execute_process(COMMAND readelf -d ${PREFIX}/${LIBDIR}/libspanbar.so.1.0.0 OUTPUT_VARIABLE dynamic
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libspanbar\\.so\\.1\\]")
  message(SEND_ERROR "libspanbar has not the SONAME libspanbar.so.1:\n${dynamic}")
endif()
if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)")
  message(SEND_ERROR "libspanbar carries a run path:\n${dynamic}")
endif()

# The service runs the recorder of this very tree.
file(READ ${PREFIX}/lib/systemd/system/spectrumscope-record@.service unit)
string(FIND "${unit}" "\nExecStart=${PREFIX}/bin/spectrumscope-record --device %f --data \${STATE_DIRECTORY}\n" at)
if(at LESS 0)
  message(SEND_ERROR "the service does not run ${PREFIX}/bin/spectrumscope-record:\n${unit}")
endif()

# The web view's drop-in runs the same recorder.
file(READ ${PREFIX}/share/doc/spectrumscope-record/web-view.conf dropIn)
string(FIND "${dropIn}" "\nExecStart=${PREFIX}/bin/spectrumscope-record --device %f --data \${STATE_DIRECTORY} --listen " at)
if(at LESS 0)
  message(SEND_ERROR "the web view's drop-in does not run ${PREFIX}/bin/spectrumscope-record:\n${dropIn}")
endif()

# One user of its own in dialout (not a dynamic one, whose recordings no
# group could read), a state directory per device, a restart after a failure
# but not after bad arguments (2) or a data directory held elsewhere (3), and
# nothing that ends the survey with the device or keeps the device out.
foreach(line "User=spectrumscope" "SupplementaryGroups=dialout" "StateDirectory=spectrumscope/%i"
    "UMask=0027" "Restart=on-failure" "RestartPreventExitStatus=2 3" "Type=notify" "WatchdogSec=30")
  string(FIND "${unit}" "\n${line}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "the service lacks ${line}")
  endif()
endforeach()
foreach(setting DynamicUser BindsTo PrivateDevices ProtectClock DevicePolicy DeviceAllow)
  if(unit MATCHES "\n${setting}=")
    message(SEND_ERROR "the service has ${setting}=")
  endif()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/spectrumscope.desktop
    RESULT_VARIABLE invalid)
  if(invalid)
    message(SEND_ERROR "desktop-file-validate rejects the desktop entry")
  endif()
else()
  message(SEND_ERROR "desktop-file-validate is missing: run scripts/setup.sh")
endif()
