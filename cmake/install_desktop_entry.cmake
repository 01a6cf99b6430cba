# Run at install time (install(SCRIPT), component "desktop"): writes
# <prefix>/share/applications/orvu-player.desktop from its template, with
# Exec naming the installed program by its full path. The CPack archives are
# unpacked anywhere: their entry names the program alone (Exec=orvu-player),
# and scripts/install, which installs with `cmake --install`, writes the
# full path.
set(_exe "${CMAKE_INSTALL_PREFIX}/orvu-player")
if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  set(_exe "orvu-player")
endif()
# The desktop entry's quoting: a path with a reserved character is quoted,
# with the quote, the back quote, the dollar sign and the backslash escaped.
if(_exe MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" _exe "${_exe}")
  string(REPLACE "\"" "\\\\\"" _exe "${_exe}")
  string(REPLACE "`" "\\\\`" _exe "${_exe}")
  string(REPLACE "$" "\\\\$" _exe "${_exe}")
  set(_exe "\"${_exe}\"")
endif()
set(ORVU_DESKTOP_EXEC "${_exe}")
set(_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/orvu-player.desktop")
message(STATUS "Installing: ${_entry}")
configure_file("${ORVU_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)
