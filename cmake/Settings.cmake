# Deployment settings. The defaults are test values; a deployment passes its
# own with -D on the cmake command line. They are compiled in and never logged.
set(SITEPOS_SETTING_DEFINITIONS)

# Cipher keys and IVs. Keys are text, IVs are hexadecimal; every one reaches
# the compiler as hexadecimal so that no character needs quoting.
set(SITEPOS_AES_256_KEY "sitepos-test-key-0123456789abcde" CACHE STRING
    "AES-256 key of encrypted building data files (32 ASCII characters)")
set(SITEPOS_AES_256_IV "00000000000000000000000000000000" CACHE STRING
    "AES-256 CBC IV of encrypted building data files (32 hexadecimal digits)")
set(SITEPOS_DES_KEY "sptest01" CACHE STRING
    "DES key of the string encoder's \"des\" method (8 ASCII characters)")
set(SITEPOS_DES_IV "0102030405060708" CACHE STRING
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
set(SITEPOS_BEACON_ID_MIX_0 "5A" CACHE STRING
    "Mixing byte of the beacon identifier de-scrambler, id mode 1 (2 hexadecimal digits)")
set(SITEPOS_BEACON_ID_MIX_1 "C3" CACHE STRING
    "Mixing byte of the beacon identifier de-scrambler, id mode 0 (2 hexadecimal digits)")
mark_as_advanced(SITEPOS_BEACON_ID_MIX_0 SITEPOS_BEACON_ID_MIX_1)
sitepos_hex_setting(SITEPOS_BEACON_ID_MIX_0 1)
sitepos_hex_setting(SITEPOS_BEACON_ID_MIX_1 1)

# Positions and beacon identifiers locate a person: the lines that write them
# to the log are compiled in only when this is ON (debug builds of a host).
option(SITEPOS_TRACE_POSITIONS "Write positions and beacon identifiers to the log" OFF)
if(SITEPOS_TRACE_POSITIONS)
    list(APPEND SITEPOS_SETTING_DEFINITIONS SITEPOS_TRACE_POSITIONS=1)
endif()
