# cmake --install: libsitepos.so, the host header with every header it
# includes, the schemas, a pkg-config file and a CMake package
# (find_package(sitepos) gives the imported target sitepos::sitepos).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SITEPOS_HOST_HEADER bridge/wayfix_framework.h)
set(SITEPOS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/sitepos)
set(SITEPOS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/sitepos)

# The headers that the host header reaches through quoted includes, as paths
# below the source root. Angle-bracket includes are the compiler's or a
# dependency's own.
function(sitepos_header_closure out first)
    set(todo ${first})
    set(found)
    while(todo)
        list(POP_FRONT todo header)
        if(header IN_LIST found)
            continue()
        endif()
        list(APPEND found ${header})
        get_filename_component(dir ${header} DIRECTORY)
        file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
            if(EXISTS ${PROJECT_SOURCE_DIR}/${name})
                list(APPEND todo ${name})
            elseif(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${name})
                list(APPEND todo ${dir}/${name})
            else()
                message(FATAL_ERROR "${header} includes ${name}, which the install cannot place")
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

target_include_directories(sitepos INTERFACE $<INSTALL_INTERFACE:${SITEPOS_INSTALL_INCLUDEDIR}>)
target_compile_features(sitepos INTERFACE cxx_std_17)
install(TARGETS sitepos EXPORT sitepos-targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT sitepos-targets NAMESPACE sitepos:: DESTINATION ${SITEPOS_INSTALL_CMAKEDIR})

if(EXISTS ${PROJECT_SOURCE_DIR}/${SITEPOS_HOST_HEADER})
    sitepos_header_closure(headers ${SITEPOS_HOST_HEADER})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
    foreach(header IN LISTS headers)
        get_filename_component(dir ${header} DIRECTORY)
        # The host header sits at the top: #include <wayfix_framework.h>.
        if(header STREQUAL SITEPOS_HOST_HEADER)
            set(dir "")
        endif()
        install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${SITEPOS_INSTALL_INCLUDEDIR}/${dir})
    endforeach()
endif()

install(FILES ${SITEPOS_SCHEMAS} DESTINATION ${CMAKE_INSTALL_DATADIR}/sitepos/schemas)

# The prefix is found from the file's own place, so --prefix at install time holds.
file(RELATIVE_PATH SITEPOS_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SITEPOS_PC_TO_PREFIX "${SITEPOS_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/sitepos.pc.in ${PROJECT_BINARY_DIR}/sitepos.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sitepos.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sitepos-config.cmake.in
    ${PROJECT_BINARY_DIR}/sitepos-config.cmake INSTALL_DESTINATION ${SITEPOS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sitepos-config-version.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sitepos-config.cmake ${PROJECT_BINARY_DIR}/sitepos-config-version.cmake
    DESTINATION ${SITEPOS_INSTALL_CMAKEDIR})

# The Java classes of the bridge, as a jar and as sources.
if(TARGET sitepos_java)
    install_jar(sitepos_java DESTINATION ${CMAKE_INSTALL_DATADIR}/sitepos/java)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/bridge/java/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sitepos/java/src
        FILES_MATCHING PATTERN "*.java")
endif()
