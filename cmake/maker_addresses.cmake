# The maker's addresses, as a release build takes them (-DORVU_STATUS_URL=...,
# see README "Release builds"), written into a generated header in scrambled
# form: each byte XORed with ORVU_ADDRESS_KEY, so that no address stands in
# the program file as plain text. Empty by default: such a build has no status
# document (its start gate then shows the lock window), no update check and no
# account service.
set(ORVU_STATUS_URL "" CACHE STRING "Address of the maker's status document")
set(ORVU_UPDATE_URL "" CACHE STRING "Address of the maker's update manifest")
set(ORVU_ACCOUNT_API_URL "" CACHE STRING "Base address of the maker's account service (ends in /api)")
set(ORVU_ADDRESS_KEY 90)  # 0x5A

# |out| = the bytes of |text| XORed with |key|, as a C initialiser list
# ("0x32, 0x2e, ") that ends in a comma.
function(orvu_scramble out text key)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" n)
  set(bytes "")
  set(i 0)
  while(i LESS n)
    string(SUBSTRING "${hex}" ${i} 2 pair)
    math(EXPR value "0x${pair} ^ ${key}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND bytes "${value}, ")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

orvu_scramble(ORVU_STATUS_URL_BYTES "${ORVU_STATUS_URL}" ${ORVU_ADDRESS_KEY})
orvu_scramble(ORVU_UPDATE_URL_BYTES "${ORVU_UPDATE_URL}" ${ORVU_ADDRESS_KEY})
orvu_scramble(ORVU_ACCOUNT_API_URL_BYTES "${ORVU_ACCOUNT_API_URL}" ${ORVU_ADDRESS_KEY})
configure_file(${CMAKE_SOURCE_DIR}/cmake/maker_addresses.h.in ${CMAKE_BINARY_DIR}/generated/core/maker_addresses.h @ONLY)

if(ORVU_PACKAGED AND ORVU_STATUS_URL STREQUAL "")
  message(WARNING "ORVU_STATUS_URL is empty: this release build will show the lock window at every start")
endif()
