// Writes the sample building, recording and JSON-lines walk under examples/
// from examples/sample.json. The output is committed; run this after changing
// the description:  make-sample-data examples/sample.json examples

#include <cstdio>
#include <string>

#include "support/SampleData.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-sample-data DESCRIPTION OUTPUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!sitepos_test::WriteSampleData(argv[1], argv[2], error)) {
        std::fprintf(stderr, "make-sample-data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
