#include "support/ProgramRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/BuildingFixture.h"

namespace sitepos_test {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::string& input)
{
    TempDir io;
    const std::string out = io.File("out");
    const std::string err = io.File("err");
    const std::string in = input.empty() ? std::string("/dev/null") : input;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv) {
        cargs.push_back(&a[0]);
    }
    cargs.push_back(nullptr);
    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int i = open(in.c_str(), O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        // Inside libsitepos.so operator new and delete are the library's own
        // and not exported, while std::string code compiled into libstdc++
        // allocates with the process's operator new; both end in malloc and
        // free, but AddressSanitizer reports the pair as mismatched.
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":alloc_dealloc_mismatch=0").c_str(), 1);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = FileText(out);
    run.err = FileText(err);
    return run;
}

} // namespace sitepos_test
