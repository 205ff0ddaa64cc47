#ifndef WAYFIX_JNIBRIDGE_H
#define WAYFIX_JNIBRIDGE_H

// The native methods of the Java host class
// com.lumaro.navigation.location.services.main.offline.LocationEvaluator
// are exported under their JNI names (Java_..._LocationEvaluator_<method>)
// and found by the VM through them. Inside the library only: this header.

#include <chrono>
#include <string>

// The ctime text of the time point without its closing newline.
std::string asString(const std::chrono::system_clock::time_point& when);

#endif
