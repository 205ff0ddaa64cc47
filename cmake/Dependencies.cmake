find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)

# Debian's libtinyxml-dev: the STL-string build is selected by TIXML_USE_STL.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)

find_package(flatbuffers CONFIG QUIET)
find_path(FLATBUFFERS_INCLUDE_DIR flatbuffers/flatbuffers.h REQUIRED)
find_program(FLATC flatc REQUIRED)

# Only the JNI headers are needed: the library is loaded by a JVM, never links one.
find_path(JNI_INCLUDE_DIR jni.h REQUIRED
    HINTS /usr/lib/jvm/java-17-openjdk-amd64/include /usr/lib/jvm/default-java/include $ENV{JAVA_HOME}/include)
set(JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIR} ${JNI_INCLUDE_DIR}/linux)

set(SITEPOS_DEPENDENCY_LIBS SQLite::SQLite3 JsonCpp::JsonCpp ${TINYXML_LIBRARY})
set(SITEPOS_DEPENDENCY_INCLUDES ${TINYXML_INCLUDE_DIR} ${FLATBUFFERS_INCLUDE_DIR} ${JNI_INCLUDE_DIRS})
list(APPEND SITEPOS_SETTING_DEFINITIONS TIXML_USE_STL)

# Schemas are compiled by flatc into the build tree.
set(SITEPOS_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${SITEPOS_GENERATED_DIR})
file(GLOB SITEPOS_SCHEMAS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/schemas/*.fbs)
set(SITEPOS_GENERATED_HEADERS)
foreach(schema ${SITEPOS_SCHEMAS})
    get_filename_component(stem ${schema} NAME_WE)
    set(out ${SITEPOS_GENERATED_DIR}/${stem}_generated.h)
    add_custom_command(OUTPUT ${out}
        COMMAND ${FLATC} --cpp --no-warnings -o ${SITEPOS_GENERATED_DIR} ${schema}
        DEPENDS ${schema}
        COMMENT "flatc ${stem}.fbs")
    list(APPEND SITEPOS_GENERATED_HEADERS ${out})
endforeach()
