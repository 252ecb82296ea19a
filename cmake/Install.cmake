# The installed tree: the programs, the desktop entry and icon, the README and its documents,
# and (from spanbar/) the library for other programs. `cpack -G DEB` makes
# the Debian package of it.

install(TARGETS spectrumscope radio-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET spectrumscope-report)
  install(TARGETS spectrumscope-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The desktop entry also tells the program that it runs from an installed
# tree, and so keeps its settings in the user's own directories.
install(FILES packaging/spectrumscope.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/spectrumscope.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope)
# What the README shows and points to; the contributors' documents stay in the source tree.
install(FILES docs/screenshot.png docs/radio-sim.md docs/spanbar.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/spectrumscope/docs)

set(CPACK_PACKAGE_NAME spectrumscope)
set(CPACK_PACKAGE_VENDOR "SpectrumScope project")
set(CPACK_PACKAGE_CONTACT "SpectrumScope project <maintainers@spectrumscope.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Spectrum analyzer front end for a 900 MHz radio on a serial line")
set(CPACK_PACKAGE_DESCRIPTION
  "SpectrumScope drives a Carrylink SS 900 MHz spread-spectrum radio over a serial line, steps its
receiver across the band and draws last, peak and average levels per step. The package also holds
the simulated radio and the SpanBar library of 32-bit scroll bars with its headers, CMake package
and pkg-config file.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
