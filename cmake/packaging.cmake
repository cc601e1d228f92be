# `cpack -G DEB` from the build folder makes the Debian package.
if(NOT TELVIX_BUILD_GUI OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME telvix)
set(CPACK_PACKAGE_VENDOR "The ${TELVIX_APP_NAME} developers")
set(CPACK_PACKAGE_CONTACT "The ${TELVIX_APP_NAME} developers <maintainers@telvix.io>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://telvix.io/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
One window shows live CPU, memory and network load with smooth two-minute
graphs and per-core bars, builds a text profile of the machine from the
system's own tools, freezes snapshots and exports them as JSON, CSV and HTML,
and can take snapshots on a timer with a live log.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the linked-library scan cannot see them: the window-system plugins, the
# SVG icon engine and libcurl for the fleet.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libcurl4")
# Without pkexec and polkitd the privileged rows and actions say that no password can be asked
# for; without Qt's own catalogues the standard buttons and file dialogs stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, polkitd, qt6-translations-l10n")

include(CPack)
