# The install tree, which the updater replaces as a whole:
#   <prefix>/orvu-player            the program
#   <prefix>/orvu-update-applier    the update applier, started by the program
#   <prefix>/assets/                pictures and icons
#   <prefix>/VERSION                the version this tree holds
#   <prefix>/share/applications/orvu-player.desktop
#                                   the desktop entry (Exec: the full path of
#                                   <prefix>/orvu-player; just orvu-player in
#                                   the archives)
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/orvu-player.png
#                                   the icon in the freedesktop sizes
# scripts/install copies the last two under ~/.local/share, where the desktop
# finds them. They are the component "desktop", which a development build
# can install alone (the test app.desktop_entry does).
# `cmake --install` and the CPack archives (.tar.gz, and .zip for update
# packages) take this tree; both need a release build (ORVU_PACKAGED on).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/opt/orvu-player" CACHE PATH "Install folder" FORCE)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/VERSION "${PROJECT_VERSION}\n")

if(NOT ORVU_PACKAGED)
  install(CODE "message(FATAL_ERROR \"This is a development build: configure with -DORVU_PACKAGED=ON to install or package it.\")")
endif()
install(TARGETS orvu-player orvu-update-applier RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION assets)
install(FILES ${CMAKE_BINARY_DIR}/VERSION DESTINATION .)
install(CODE "set(ORVU_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/orvu-player.desktop.in\")" COMPONENT desktop)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_desktop_entry.cmake COMPONENT desktop)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/ DESTINATION share/icons COMPONENT desktop)

set(CPACK_PACKAGE_NAME "orvu-player")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "TGZ;ZIP")
set(CPACK_PACKAGE_FILE_NAME "orvu-player-${PROJECT_VERSION}-linux")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
