# Installs the build into a fresh temporary prefix and builds a small outside
# program against it twice: through pkg-config and through find_package(sitepos).
# Both must run. With JAVAC, a Java class also compiles against the jar.
# Run with cmake -P; BUILD is the build tree, GENERATOR, C_COMPILER and
# CXX_COMPILER those of the calling build (JAVAC its javac, or empty;
# MAKE_BUILDING true when the building tool is built).

include(${CMAKE_CURRENT_LIST_DIR}/../support/consumer_steps.cmake)
sitepos_scratch_folder(install)
set(prefix "${work}/prefix")

step(install ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")

# The installed building tool writes a building from a minimal description.
if(MAKE_BUILDING)
    file(WRITE "${work}/site.json" [=[{ "buildingId": 12, "origin": [116.3, 39.9], "floors": ["G"],
  "beacons": [ { "floor": 0, "major": 1, "minor": 1, "at": [0, 0] } ] }]=])
    step("installed sitepos-make-building" "${prefix}/bin/sitepos-make-building" "${work}/site.json" "${work}/site")
    if(NOT EXISTS "${work}/site/12/12.psf")
        message(FATAL_ERROR "the installed sitepos-make-building wrote no beacon map:\n${step_output}")
    endif()
endif()

# A host as the header describes it: C++, with a localization listener.
file(WRITE "${work}/app/main.cpp" [=[
#include <wayfix_framework.h>

#include <cstdio>
#include <cstring>

namespace {

class Listener : public tarvo::ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
};

} // namespace

int main()
{
    Listener listener;
    wayfix_location_result* result = nullptr;
    const bool ok = wayfix_framework_location_state() == 3 &&
                    wayfix_framework_push_localization_updated_listener(&listener) == 1 &&
                    wayfix_framework_query_localization_result(&result) == 0 && result == nullptr &&
                    std::strcmp(wayfix_framework_get_check_point_result(), "{}") == 0 &&
                    wayfix_config_options_initialize("main", "") == 0;
    std::puts(ok ? "consumer ok" : "consumer failed");
    return ok ? 0 : 1;
}
]=])
# The header also serves a C host.
file(WRITE "${work}/app/main.c" [=[
#include <wayfix_framework.h>

int main(void)
{
    sitepos_asset_set_root(0);
    return wayfix_framework_location_state() == 3 ? 0 : 1;
}
]=])

# pkg-config
set(ENV{PKG_CONFIG_PATH} "")
file(GLOB_RECURSE pc_files "${prefix}/*/sitepos.pc")
if(NOT pc_files)
    message(FATAL_ERROR "no sitepos.pc under ${prefix}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
step(pkg-config pkg-config --cflags --libs sitepos)
string(STRIP "${step_stdout}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
step(pkg-config pkg-config --variable=libdir sitepos)
string(STRIP "${step_stdout}" libdir)
step("pkg-config build (C++)" ${CXX_COMPILER} -std=c++17 "${work}/app/main.cpp" -o "${work}/app-pc" ${flags}
    "-Wl,-rpath,${libdir}")
step("pkg-config run" "${work}/app-pc")
step("pkg-config build (C)" ${C_COMPILER} "${work}/app/main.c" -o "${work}/app-c" ${flags} "-Wl,-rpath,${libdir}")
step("pkg-config run (C)" "${work}/app-c")

# find_package
file(WRITE "${work}/app/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(installed_consumer LANGUAGES CXX)
find_package(sitepos 0.1 REQUIRED CONFIG)
add_executable(app main.cpp)
target_link_libraries(app PRIVATE sitepos::sitepos)
")
step("find_package configure" ${CMAKE_COMMAND} -S "${work}/app" -B "${work}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}")
step("find_package build" ${CMAKE_COMMAND} --build "${work}/build")
step("find_package run" "${work}/build/app")

# A Java app compiles against the installed jar; the sources sit beside it.
if(JAVAC)
    set(java "${prefix}/share/sitepos/java")
    if(NOT EXISTS "${java}/src/com/lumaro/navigation/location/services/main/offline/LocationEvaluator.java")
        message(FATAL_ERROR "no Java sources under ${java}/src")
    endif()
    file(WRITE "${work}/java/App.java" [=[
import com.lumaro.location.entity.JniWorldPoint;
import com.lumaro.navigation.location.services.main.offline.JniStepData;
import com.lumaro.navigation.location.services.main.offline.LocationEvaluator;

public class App {
    static JniStepData steps(LocationEvaluator host) { return host.jniGetStepData(); }
    static JniWorldPoint point(LocationEvaluator host) { return host.matchLocationPointExJni(0, 0, 0, 0, 0, 0); }
}
]=])
    step("javac against the jar" "${JAVAC}" -Xlint:all -Werror -cp "${java}/sitepos.jar" -d "${work}/java"
        "${work}/java/App.java")
endif()
file(REMOVE_RECURSE "${work}")
