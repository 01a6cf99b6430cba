# Builds each layering probe target and checks its outcome: the Qt Core
# probe of every widget-free library builds, its Qt Gui and Qt Widgets
# probes fail because the header is not found.
#   cmake -DBUILD_DIR=... -DLIBS="a;b" -P check_layers.cmake
set(_failures "")
foreach(_lib ${LIBS})
  foreach(_kind core gui widgets)
    set(_target orvu_layer_probe_${_lib}_${_kind})
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${_target}
      RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(_kind STREQUAL "core")
      if(NOT _rc EQUAL 0)
        list(APPEND _failures "${_target}: Qt Core's headers did not build:\n${_out}${_err}")
      endif()
    elseif(_rc EQUAL 0)
      list(APPEND _failures "${_target}: a Qt ${_kind} header built")
    elseif(NOT "${_out}${_err}" MATCHES "file not found|No such file")
      list(APPEND _failures "${_target}: failed for another reason than a missing header:\n${_out}${_err}")
    else()
      message(STATUS "${_target}: refused as it should be")
    endif()
  endforeach()
endforeach()
if(_failures)
  string(REPLACE ";" "\n" _text "${_failures}")
  message(FATAL_ERROR "${_text}")
endif()
