#ifndef SITEPOS_TEST_PARSEDXMLDEPTH_H
#define SITEPOS_TEST_PARSEDXMLDEPTH_H

#include <string>

namespace sitepos_test {

// The deepest element level TinyXML builds parsing text. Elements stay linked
// to their parents when a parse fails, so this is as deep as the parser went.
unsigned int ParsedXmlDepth(const std::string& text);

} // namespace sitepos_test

#endif
