# Deployment settings. The defaults are test values; a deployment passes its
# own with -D on the cmake command line. They are compiled in and never logged.
set(SITEPOS_SETTING_DEFINITIONS)

# Cipher keys and IVs. Keys are text, IVs are hexadecimal; every one reaches
# the compiler as hexadecimal so that no character needs quoting.
set(SITEPOS_TEST_AES_256_KEY "sitepos-test-key-0123456789abcde")
set(SITEPOS_TEST_AES_256_IV "00000000000000000000000000000000")
set(SITEPOS_TEST_DES_KEY "sptest01")
set(SITEPOS_TEST_DES_IV "0102030405060708")
set(SITEPOS_AES_256_KEY "${SITEPOS_TEST_AES_256_KEY}" CACHE STRING
    "AES-256 key of encrypted building data files (32 ASCII characters)")
set(SITEPOS_AES_256_IV "${SITEPOS_TEST_AES_256_IV}" CACHE STRING
    "AES-256 CBC IV of encrypted building data files (32 hexadecimal digits)")
set(SITEPOS_DES_KEY "${SITEPOS_TEST_DES_KEY}" CACHE STRING
    "DES key of the string encoder's \"des\" method (8 ASCII characters)")
set(SITEPOS_DES_IV "${SITEPOS_TEST_DES_IV}" CACHE STRING
    "DES CBC IV of the string encoder's \"des\" method (16 hexadecimal digits)")
mark_as_advanced(SITEPOS_AES_256_KEY SITEPOS_AES_256_IV SITEPOS_DES_KEY SITEPOS_DES_IV)

# Checks name the setting only, never its value.
function(sitepos_text_setting name length)
    string(LENGTH "${${name}}" n)
    if(NOT n EQUAL ${length})
        message(FATAL_ERROR "${name} must be exactly ${length} characters")
    endif()
    string(HEX "${${name}}" hex)
    list(APPEND SITEPOS_SETTING_DEFINITIONS "${name}_HEX=\"${hex}\"")
    set(SITEPOS_SETTING_DEFINITIONS ${SITEPOS_SETTING_DEFINITIONS} PARENT_SCOPE)
endfunction()

function(sitepos_hex_setting name bytes)
    math(EXPR digits "${bytes} * 2")
    if(NOT "${${name}}" MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "${name} must be hexadecimal")
    endif()
    string(LENGTH "${${name}}" n)
    if(NOT n EQUAL ${digits})
        message(FATAL_ERROR "${name} must be exactly ${digits} hexadecimal digits")
    endif()
    list(APPEND SITEPOS_SETTING_DEFINITIONS "${name}_HEX=\"${${name}}\"")
    set(SITEPOS_SETTING_DEFINITIONS ${SITEPOS_SETTING_DEFINITIONS} PARENT_SCOPE)
endfunction()

sitepos_text_setting(SITEPOS_AES_256_KEY 32)
sitepos_hex_setting(SITEPOS_AES_256_IV 16)
sitepos_text_setting(SITEPOS_DES_KEY 8)
sitepos_hex_setting(SITEPOS_DES_IV 8)

# Mixing bytes of the beacon identifier de-scrambler (two hexadecimal digits
# each): variant 0 for advertisements read in id mode 1, variant 1 for id mode 0.
set(SITEPOS_TEST_BEACON_ID_MIX_0 "5A")
set(SITEPOS_TEST_BEACON_ID_MIX_1 "C3")
set(SITEPOS_BEACON_ID_MIX_0 "${SITEPOS_TEST_BEACON_ID_MIX_0}" CACHE STRING
    "Mixing byte of the beacon identifier de-scrambler, id mode 1 (2 hexadecimal digits)")
set(SITEPOS_BEACON_ID_MIX_1 "${SITEPOS_TEST_BEACON_ID_MIX_1}" CACHE STRING
    "Mixing byte of the beacon identifier de-scrambler, id mode 0 (2 hexadecimal digits)")
mark_as_advanced(SITEPOS_BEACON_ID_MIX_0 SITEPOS_BEACON_ID_MIX_1)
sitepos_hex_setting(SITEPOS_BEACON_ID_MIX_0 1)
sitepos_hex_setting(SITEPOS_BEACON_ID_MIX_1 1)

# A build that still carries a test value says so once, by name only.
set(test_valued)
foreach(setting AES_256_KEY AES_256_IV DES_KEY DES_IV BEACON_ID_MIX_0 BEACON_ID_MIX_1)
    if("${SITEPOS_${setting}}" STREQUAL "${SITEPOS_TEST_${setting}}")
        list(APPEND test_valued SITEPOS_${setting})
    endif()
endforeach()
if(test_valued)
    list(JOIN test_valued ", " test_valued)
    message(NOTICE "sitepos: ${test_valued} keep the test values; "
        "a deployment sets its own with -D (see cmake/Settings.cmake)")
endif()
unset(test_valued)

# Positions and beacon identifiers locate a person: the lines that write them
# to the log are compiled in only when this is ON (debug builds of a host).
option(SITEPOS_TRACE_POSITIONS "Write positions and beacon identifiers to the log" OFF)
if(SITEPOS_TRACE_POSITIONS)
    list(APPEND SITEPOS_SETTING_DEFINITIONS SITEPOS_TRACE_POSITIONS=1)
endif()
