# Who may sign the update packages that the program starts, and the tests' own signers.
#
# The tests' code-signing root and signers are made once at configure time, beside the
# test CA, so that both architectures pin the same test key (see
# standins/installer/make-signing-certs).
set(TARNVEX_TEST_CODESIGN_DIR ${TARNVEX_TEST_CA_DIR}/codesign)
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/standins/installer/make-signing-certs ${TARNVEX_TEST_CODESIGN_DIR}
                RESULT_VARIABLE make_signing_result)
if(NOT make_signing_result EQUAL 0)
  message(FATAL_ERROR "could not create the test code-signing certificates in ${TARNVEX_TEST_CODESIGN_DIR}")
endif()

# tarnvex_public_key_digest(<variable> <certificate.pem>): the lowercase hex SHA-256 of the
# certificate's DER-encoded SubjectPublicKeyInfo, the form the program pins.
function(tarnvex_public_key_digest variable pem)
  execute_process(
    COMMAND sh -c "openssl x509 -in '${pem}' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -r"
    OUTPUT_VARIABLE digest RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9a-f]+" digest "${digest}")
  if(NOT result EQUAL 0 OR NOT digest MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "could not read the public key of ${pem}")
  endif()
  set(${variable} ${digest} PARENT_SCOPE)
endfunction()

set(test_publisher_name "Tarnvex Test Publisher")
set(test_signing_keys "")
foreach(signer publisher impostor stranger)
  tarnvex_public_key_digest(digest ${TARNVEX_TEST_CODESIGN_DIR}/${signer}.pem)
  list(APPEND test_signing_keys ${digest})
endforeach()
list(GET test_signing_keys 0 test_publisher_key)

set(TARNVEX_UPDATE_PUBLISHER "${test_publisher_name}"
    CACHE STRING "Common name of the certificate that signs update packages")
# A cache made before the test key changed (a new codesign folder) follows the new key.
if(NOT DEFINED TARNVEX_UPDATE_PUBLISHER_KEYS OR TARNVEX_UPDATE_PUBLISHER_KEYS STREQUAL "${tarnvex_last_test_publisher_key}")
  set(TARNVEX_UPDATE_PUBLISHER_KEYS "${test_publisher_key}" CACHE STRING
      "SHA-256 (lowercase hex) of the SubjectPublicKeyInfo of each key that may sign update packages, ;-separated" FORCE)
endif()
set(tarnvex_last_test_publisher_key "${test_publisher_key}" CACHE INTERNAL "")

# A build to ship: it must not start packages that the tests' keys signed.
option(TARNVEX_RELEASE "Build for shipping: refuse the tests' update-signing settings" OFF)

string(FIND "${TARNVEX_UPDATE_PUBLISHER}" "\"" quote)
string(FIND "${TARNVEX_UPDATE_PUBLISHER}" "\\" backslash)
if(TARNVEX_UPDATE_PUBLISHER STREQUAL "" OR NOT quote EQUAL -1 OR NOT backslash EQUAL -1)
  message(FATAL_ERROR "TARNVEX_UPDATE_PUBLISHER=\"${TARNVEX_UPDATE_PUBLISHER}\" is not a usable name")
endif()
if(NOT TARNVEX_UPDATE_PUBLISHER_KEYS)
  message(FATAL_ERROR "TARNVEX_UPDATE_PUBLISHER_KEYS names no key")
endif()
set(update_publisher_key_list "")
foreach(key IN LISTS TARNVEX_UPDATE_PUBLISHER_KEYS)
  string(LENGTH "${key}" key_length)
  if(NOT key MATCHES "^[0-9a-f]+$" OR NOT key_length EQUAL 64)
    message(FATAL_ERROR "TARNVEX_UPDATE_PUBLISHER_KEYS: \"${key}\" is not a lowercase hex SHA-256")
  endif()
  if(TARNVEX_RELEASE AND key IN_LIST test_signing_keys)
    message(FATAL_ERROR "TARNVEX_RELEASE: TARNVEX_UPDATE_PUBLISHER_KEYS still pins a test key (${key})")
  endif()
  string(APPEND update_publisher_key_list "\"${key}\", ")
endforeach()
if(TARNVEX_RELEASE AND TARNVEX_UPDATE_PUBLISHER STREQUAL test_publisher_name)
  message(FATAL_ERROR "TARNVEX_RELEASE: TARNVEX_UPDATE_PUBLISHER is still the tests' \"${test_publisher_name}\"")
endif()
