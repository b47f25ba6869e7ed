# Packages made with CPack from the install rules: a Debian package
# (cpack -G DEB), a .tar.gz for other Linux systems (cpack -G TGZ), and a
# .zip of the Windows build (cpack -G ZIP in a MinGW build folder).
set(CPACK_PACKAGE_NAME quenlith)
set(CPACK_PACKAGE_VENDOR "The Quenlith developers")
set(CPACK_PACKAGE_CONTACT "The Quenlith developers <maintainers@quenlith.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUENLITH_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts PCB drill files into G-code for CNC drills")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quenlith reads the NC/Drill (Excellon) files that PCB design tools write
and writes the G-code program a CNC drill runs: GRBL routers, LinuxCNC
mills, or any controller that takes a plain list of moves. It groups the
holes per tool, orders them so that the machine travels little, merges a
board's plated and non-plated files, maps tools to the bits you own, and
reports the job and its time before the machine runs.")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_SYSTEM_NAME
      "windows-${CMAKE_SYSTEM_PROCESSOR}")
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()
include(CPack)
