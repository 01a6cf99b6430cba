# Precompiled system headers (clang only). The Qt, JSON and test headers are
# parsed once per kind of target into one precompiled header that every
# target of that kind reuses; parsing them was a third to a half of each
# file's compile time. Our own headers stay out, so a change to one of them
# never rebuilds the header or every file.
#
# A reused header needs the same compile options as its users and a subset of
# their defines, so each one is built by a small host target of its own that
# links only what all its users link:
#   core  Qt Core and the JSON library (no display: platform, core, catalogue)
#   gui   those, Qt Gui and Qt Widgets (every library from ui up)
# The tests' hosts (tests/CMakeLists.txt) add their options and GoogleTest.
# GCC is not asked: its precompiled headers cost more to load than they save.
option(ORVU_PCH "Precompiled system headers (clang)" ON)
set(ORVU_PCH_CORE <QtCore> <nlohmann/json.hpp>)
set(ORVU_PCH_GUI ${ORVU_PCH_CORE} <QtGui> <QtWidgets>)
if(ORVU_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ORVU_PCH_ENABLED ON)
else()
  set(ORVU_PCH_ENABLED OFF)
endif()

# A host target named |host| whose header holds |headers|, built with |options|
# and the usage requirements of the libraries after them.
function(orvu_pch_host host)
  cmake_parse_arguments(PARSE_ARGV 1 _a "" "" "HEADERS;OPTIONS;LINK")
  if(NOT ORVU_PCH_ENABLED)
    return()
  endif()
  add_library(${host} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
  # Built without the compiler cache: the header records the paths of this
  # build folder, so one taken from another clone's build would point there.
  set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTORCC OFF CXX_COMPILER_LAUNCHER "")
  # No time stamps: a rebuilt header has the same bytes, so the files that
  # use it still come from the compiler cache.
  target_compile_options(${host} PRIVATE ${_a_OPTIONS} -Xclang -fno-pch-timestamp)
  target_link_libraries(${host} PRIVATE ${_a_LINK})
  target_precompile_headers(${host} PRIVATE ${_a_HEADERS})
endfunction()

# Every target after |host| compiles with the header |host| built.
function(orvu_use_pch host)
  if(TARGET ${host})
    foreach(_t ${ARGN})
      set_property(TARGET ${_t} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${host})
    endforeach()
  endif()
endfunction()

orvu_pch_host(orvu_pch_core HEADERS ${ORVU_PCH_CORE} LINK orvu_options Qt5::Core nlohmann_json::nlohmann_json)
orvu_pch_host(orvu_pch_gui HEADERS ${ORVU_PCH_GUI} LINK orvu_options Qt5::Core Qt5::Gui Qt5::Widgets nlohmann_json::nlohmann_json)
