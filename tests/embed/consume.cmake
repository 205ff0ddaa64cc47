# Configures, builds and runs a parent project that embeds this repository
# with add_subdirectory, the way the README tells a user to, from a fresh
# temporary directory. Run with cmake -P; SOURCE is the repository root,
# GENERATOR, C_COMPILER and CXX_COMPILER those of the calling build.

if(DEFINED ENV{SITEPOS_JOBS})
    set(jobs $ENV{SITEPOS_JOBS})
else()
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../support/consumer_steps.cmake)
sitepos_scratch_folder(embed)

file(WRITE "${work}/app/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(embedding_app LANGUAGES C CXX)
add_subdirectory(\"${SOURCE}\" sitepos)
add_executable(app main.cpp)
target_link_libraries(app sitepos_core)
")
file(WRITE "${work}/app/main.cpp" [=[
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_StringHelper.h"

int main()
{
    return tarvo::StringHelper::FromInt32(42) == "42" ? 0 : 1;
}
]=])

step(configure ${CMAKE_COMMAND} -S "${work}/app" -B "${work}/build" -G "${GENERATOR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")

# The test-value notice shows once and never the values themselves.
string(REGEX MATCHALL "keep the test values" notices "${step_output}")
list(LENGTH notices n)
if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one test-value notice at configure, saw ${n}:\n${step_output}")
endif()
foreach(value "sitepos-test-key-0123456789abcde" "sptest01" "0102030405060708" "00000000000000000000000000000000")
    string(FIND "${step_output}" "${value}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "configure printed a cipher setting's value:\n${step_output}")
    endif()
endforeach()

# An embedded project builds the library only: no tests, fuzzers or benchmarks.
foreach(dir tests fuzz bench)
    if(EXISTS "${work}/build/sitepos/${dir}")
        message(FATAL_ERROR "the embedded project configured its ${dir}")
    endif()
endforeach()

step(build ${CMAKE_COMMAND} --build "${work}/build" --target app -j ${jobs})
step(run "${work}/build/app")
file(REMOVE_RECURSE "${work}")
