# The Java side of the JNI bridge, when a JDK is found: the host class and
# the classes the bridge creates, built into sitepos.jar. The javac -h header
# of the host class is compiled together with the bridge's definitions, so a
# native method whose Java declaration and C++ definition disagree fails the
# build.
find_package(Java 17 COMPONENTS Development)
if(NOT Java_JAVAC_EXECUTABLE)
    return()
endif()
include(UseJava)

set(SITEPOS_JAVA_DIR ${PROJECT_SOURCE_DIR}/bridge/java)
file(GLOB_RECURSE SITEPOS_JAVA_SOURCES CONFIGURE_DEPENDS ${SITEPOS_JAVA_DIR}/*.java)
set(CMAKE_JAVA_COMPILE_FLAGS --release 8 -Xlint:all -Werror)
add_jar(sitepos_java
    SOURCES ${SITEPOS_JAVA_SOURCES}
    OUTPUT_NAME sitepos
    GENERATE_NATIVE_HEADERS sitepos_java_native DESTINATION ${PROJECT_BINARY_DIR}/java-native)
unset(CMAKE_JAVA_COMPILE_FLAGS)

set(SITEPOS_JAVA_HOST_HEADER
    ${PROJECT_BINARY_DIR}/java-native/com_lumaro_navigation_location_services_main_offline_LocationEvaluator.h)
add_library(sitepos_jni_signatures OBJECT ${PROJECT_SOURCE_DIR}/bridge/Wayfix_JniBridge.cpp)
target_link_libraries(sitepos_jni_signatures PRIVATE sitepos_core sitepos_java_native)
target_compile_options(sitepos_jni_signatures PRIVATE -include ${SITEPOS_JAVA_HOST_HEADER})
