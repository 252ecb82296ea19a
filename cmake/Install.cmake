# The installed tree: the programs, the desktop entry and icon, the README and its documents,
# and (from spanbar/) the library for other programs; the recorder and its service. `cpack -G DEB`
# makes two Debian packages of it: spectrumscope, the window with everything else, and
# spectrumscope-record, which needs no GUI library, for a box without a desktop.

install(TARGETS spectrumscope radio-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET spectrumscope-report)
  install(TARGETS spectrumscope-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The desktop entry also tells the program that it runs from an installed
# tree, and so keeps its settings in the user's own directories.
install(FILES packaging/spectrumscope.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/spectrumscope.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The README with what it shows and points to: the pictures, the example report, the user's manual
# and the documents of the simulated radio and of SpanBar; the contributors' documents stay in the
# source tree. Both
# packages carry them, so that the links of either lead somewhere.
file(GLOB userManual CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*.md)
function(install_user_documents docDir)
  install(FILES README.md DESTINATION ${docDir} ${ARGN})
  install(FILES docs/screenshot.png docs/analyzer.png docs/web-view.png docs/report-example.pdf docs/radio-sim.md docs/spanbar.md
          DESTINATION ${docDir}/docs ${ARGN})
  install(FILES ${userManual} DESTINATION ${docDir}/docs/manual ${ARGN})
endfunction()
install_user_documents(${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope)

install(TARGETS spectrumscope-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT recorder)
# The service and the drop-in of its web view name the program by its installed path, which
# only the install itself knows: the package's prefix differs from the build's.
foreach(unitFile spectrumscope-record@.service:lib/systemd/system
                 web-view.conf:${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope-record)
  string(REPLACE ":" ";" unitFile ${unitFile})
  list(GET unitFile 0 name)
  list(GET unitFile 1 destination)
  install(CODE "
    file(READ [[${PROJECT_SOURCE_DIR}/packaging/${name}]] unit)
    string(REPLACE @BINDIR@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    file(WRITE [[${CMAKE_BINARY_DIR}/packaging/${name}]] \"\${unit}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE
         FILES [[${CMAKE_BINARY_DIR}/packaging/${name}]])
  " COMPONENT recorder)
endforeach()
# Prometheus' side of many recorders: a scrape example and the alert rules with their tests.
install(DIRECTORY packaging/prometheus DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope-record
        COMPONENT recorder)
install_user_documents(${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope-record COMPONENT recorder)

set(CPACK_PACKAGE_NAME spectrumscope)
set(CPACK_PACKAGE_VENDOR "SpectrumScope project")
set(CPACK_PACKAGE_CONTACT "SpectrumScope project <maintainers@spectrumscope.example>")
# Each package's description starts with a summary line of its own. CPack would put a
# CPACK_PACKAGE_DESCRIPTION_SUMMARY in front of every package's description, the recorder's too,
# so none is set.
set(windowDescription "Spectrum analyzer front end for a 900 MHz radio on a serial line
SpectrumScope drives a Carrylink SS 900 MHz spread-spectrum radio over a serial line, steps its
receiver across the band and draws last, peak and average levels per step. The package also holds
the report tool spectrumscope-report, the simulated radio and the SpanBar library of 32-bit scroll
bars with its headers, CMake package and pkg-config file.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# One package per component, each with the libraries its own programs need.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL spectrumscope recorder)
set(CPACK_DEBIAN_SPECTRUMSCOPE_PACKAGE_NAME spectrumscope)
set(CPACK_DEBIAN_SPECTRUMSCOPE_DESCRIPTION "${windowDescription}")
set(CPACK_DEBIAN_RECORDER_PACKAGE_NAME spectrumscope-record)
set(CPACK_DEBIAN_RECORDER_DESCRIPTION "Headless recorder of SpectrumScope surveys
spectrumscope-record scans a Carrylink SS 900 MHz radio on a serial line for days without a
window, records every pass as the SpectrumScope window does and reconnects after every fault.
It needs no GUI library. A systemd service, spectrumscope-record@.service, runs one recorder per
radio as the system user spectrumscope. With --listen it serves a live web page, a JSON API and
Prometheus metrics of its survey, read-only.")
# The maintainer scripts create the service's user.
set(CPACK_DEBIAN_RECORDER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_RECORDER_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/spectrumscope-record/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/spectrumscope-record/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/spectrumscope-record/postrm)
include(CPack)
