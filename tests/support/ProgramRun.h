#ifndef SITEPOS_TEST_PROGRAMRUN_H
#define SITEPOS_TEST_PROGRAMRUN_H

// Runs a built program as a user runs it, for the tests of the tools.

#include <string>
#include <vector>

namespace sitepos_test {

struct ProgramRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in dir, its output in files so that neither pipe
// can fill; standard input comes from the file input (empty: /dev/null).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::string& input = std::string());

std::string FileText(const std::string& path);

} // namespace sitepos_test

#endif
