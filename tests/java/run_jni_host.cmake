# Writes the fixture, runs the Java host under -Xcheck:jni and fails on a
# non-zero exit, on any line the JNI checks print (their warnings and fatal
# errors) or when the JVM does not exit after its main returns. The work
# folder is removed after a passing run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${FIXTURE} ${WORK} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "fixture writer failed: ${written}")
endif()

execute_process(
    COMMAND ${JAVA} -Xcheck:jni -Djava.library.path=${LIBRARY_DIR} -cp ${CLASSPATH} sitepostest.JniHostMain ${WORK}
    TIMEOUT 90
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
message("${out}")
message("${err}")
if(result MATCHES "timeout" AND out MATCHES "JNI host: all checks passed")
    message(FATAL_ERROR "the JVM did not exit after its main returned")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Java host failed: ${result}")
endif()
string(REGEX MATCH "[^\n]*(WARNING|FATAL ERROR)[^\n]*" jniComplaint "${out}\n${err}")
if(jniComplaint)
    message(FATAL_ERROR "JNI check: ${jniComplaint}")
endif()
file(REMOVE_RECURSE ${WORK})
