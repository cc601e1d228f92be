# Desktop integration: menu entry, icons and software-centre metadata beside the program.
if(NOT TELVIX_BUILD_GUI)
  return()
endif()

include(GNUInstallDirs)

set(TELVIX_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(TELVIX_ICON_SVG ${TELVIX_DATA_DIR}/icons/telvix.svg)

find_program(TELVIX_RSVG_CONVERT rsvg-convert REQUIRED)

# The sizes the hicolor theme looks in first; without them menus scale the SVG themselves, badly at 16 px.
set(TELVIX_ICON_PNGS)
foreach(TELVIX_ICON_SIZE IN ITEMS 16 22 24 32 48 64 128 256)
  set(TELVIX_ICON_DIR ${PROJECT_BINARY_DIR}/icons/${TELVIX_ICON_SIZE}x${TELVIX_ICON_SIZE})
  add_custom_command(
    OUTPUT ${TELVIX_ICON_DIR}/${TELVIX_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TELVIX_ICON_DIR}
    COMMAND ${TELVIX_RSVG_CONVERT} --width ${TELVIX_ICON_SIZE} --height ${TELVIX_ICON_SIZE}
            --output ${TELVIX_ICON_DIR}/${TELVIX_APP_ID}.png ${TELVIX_ICON_SVG}
    DEPENDS ${TELVIX_ICON_SVG}
    COMMENT "Rendering the ${TELVIX_ICON_SIZE} px application icon"
    VERBATIM)
  list(APPEND TELVIX_ICON_PNGS ${TELVIX_ICON_DIR}/${TELVIX_APP_ID}.png)
  install(FILES ${TELVIX_ICON_DIR}/${TELVIX_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${TELVIX_ICON_SIZE}x${TELVIX_ICON_SIZE}/apps)
endforeach()
add_custom_target(telvix_icons ALL DEPENDS ${TELVIX_ICON_PNGS})

install(FILES ${TELVIX_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TELVIX_APP_ID}.svg)
install(FILES ${TELVIX_DATA_DIR}/${TELVIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TELVIX_DATA_DIR}/${TELVIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/telvix)
# For the monitoring of many machines: Prometheus alerting rules and a Grafana dashboard.
install(FILES ${TELVIX_DATA_DIR}/prometheus/telvix-alerts.yml ${TELVIX_DATA_DIR}/grafana/telvix-dashboard.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/telvix)

# The headless metrics endpoint as a systemd user service; user units live in lib/, not in a
# multiarch library folder. The unit names the program by its installed path, so it is made at
# install time, when the prefix (`--prefix`, a package's /usr) is known.
set(TELVIX_SERVICE_FILE ${PROJECT_BINARY_DIR}/telvix-serve.service)
install(CODE "
  set(TELVIX_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/telvix\")
  configure_file(\"${TELVIX_DATA_DIR}/telvix-serve.service.in\" \"${TELVIX_SERVICE_FILE}\" @ONLY)
")
install(FILES ${TELVIX_SERVICE_FILE} DESTINATION lib/systemd/user)

# pkexec picks the action whose path names the program it is asked to run, so the actions are
# made at install time too.
set(TELVIX_POLKIT_POLICY_FILE ${PROJECT_BINARY_DIR}/io.telvix.telvix.policy)
install(CODE "
  set(TELVIX_HELPER_PATH \"\${CMAKE_INSTALL_PREFIX}/${TELVIX_HELPER_DIR}/telvix-privileged\")
  configure_file(\"${TELVIX_POLKIT_POLICY_IN}\" \"${TELVIX_POLKIT_POLICY_FILE}\" @ONLY)
")
install(FILES ${TELVIX_POLKIT_POLICY_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
