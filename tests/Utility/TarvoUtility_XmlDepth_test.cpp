#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "Utility/TarvoUtility_XmlDepth.h"
#include "support/BuildingFixture.h"
#include "support/ParsedXmlDepth.h"
#include "support/SmallStack.h"

using tarvo::kMaxXmlDepth;
using tarvo::XmlNestingDepth;

namespace {

std::string Repeat(const std::string& piece, unsigned int times)
{
    std::string out;
    for (unsigned int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

const std::string kUtf8 = "<?xml version='1.0'?>";

void Put(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(sitepos_test::WriteFileBytes(path, sitepos_test::Bytes(text.begin(), text.end())));
}

} // namespace

// Each text counts as deep as TinyXML goes in it: markup the parser steps
// over hides nothing from the count, and closings it does not see are not
// counted.
TEST(XmlDepthTest, CountsWhatTheParserRecursesInto)
{
    const struct {
        const char* what;
        std::string text;
        unsigned int depth;
    } cases[] = {
        {"empty", "", 0},
        {"nesting", "<a><b><c/></b><d/></a>", 3},
        {"end tags with space", "<a><b></b ><c><d/></c></a>", 3},
        {"instruction ends at its first '>'", "<r><?pi x='>' <a><b><c/></b></a> ?></r>", 4},
        {"'/>' in attribute values", "<a v='/>' w=\"/>\"><b x='</a>'><c/></b></a>", 3},
        {"markup in a comment", "<r><!-- <a><b> --><c/></r>", 2},
        {"a comment ends only at -->", "<r><!--> <a> -- > --><b/></r>", 2},
        {"markup in CDATA", "<r><![CDATA[</r></r>]]><a><b/></a></r>", 3},
        {"lower-case cdata is a '<!' node", "<r><![cdata[ <a> ]]><b/></r>", 2},
        {"doctype ends at its first '>'", "<r><!DOCTYPE x '>' <a><b/></a>'></r>", 3},
        {"declaration values hide '>'", "<r><?xml version='><!--' ?><a><b/></a><!-- --></r>", 3},
        {"other declaration text ends at '>'", "<r><?xml foo='><!--' ?><a><b/></a><!-- --></r>", 1},
        {"top-level end tag", "</x><a><b/></a>", 2},
        {"text after the root ends the document", "<r/>x<a><b/></a>", 1},
        {"names from 0x7f up", "<r><\x7f><\xe4/></\x7f></r>", 3},
        {"stray '<' is a node to '>'", "<r><1 <b> <a/></r>", 2},
        {"UTF-8 character swallows a close", kUtf8 + "<r><a v=\"\xe0\"/> \"><b><c/></b></a></r>", 4},
        {"UTF-8 character swallows an end tag", kUtf8 + Repeat("<a>\xe0</a>", 5), 5},
        {"two-byte character", kUtf8 + "<r>\xc3<a/></r>", 1},
        {"four-byte character", kUtf8 + "<r>\xf0xy<a/></r>", 1},
        {"bytes outside UTF-8 stand alone", kUtf8 + "<r>\xc1<a/>\xf5<b/></r>", 2},
        {"no declaration reads bytes", "<r>\xe0<a/></r>", 2},
        {"legacy encoding reads bytes", "<?xml version='1.0' encoding='GB2312'?><r>\xe0<a/></r>", 2},
        {"encoding from the first declaration", "<?xml encoding='gb2312'?><?xml encoding='utf-8'?><q>\xe0<a/></q>", 2},
        {"declaration after the root", "<r/><?xml version='1'?><q>\xe0<a/></q>", 1},
        {"byte-order mark", "\xef\xbb\xbf<r>\xe0<a/></r>", 1},
        {"byte-order mark as space", kUtf8 + "<r/>\xef\xbb\xbf<a><b/></a>", 2},
        {"entity in the encoding counts both readings", "<?xml encoding='&#x55;TF-8'?><q>\xe0<a/></q>", 2},
        {"unterminated quote", "<a><b v='<c><d>", 2},
        {"hexadecimal reference hides an end tag", Repeat("<a>&#x</a>x1;", 5), 5},
        {"decimal reference hides an end tag", Repeat("<a>&#</a>#12;", 5), 5},
        {"reference hides a closing quote", Repeat("<a v='&#x'/>x1;'>", 5), 5},
        {"reference in UTF-8", kUtf8 + Repeat("<a v='&#x'/>xF;'>", 3), 3},
        {"named references and a lone '&'", "<r a='&amp;&lt;&' b=\"&quot;\">&gt;&<a>&<b/></a></r>", 3},
        {"a reference that is not one ends the parse", "<r>&#x<a>1z;<b/></r>", 1},
        {"a reference without ';' ends the parse", "<r><a v='&#12'/><b/></r>", 2},
        {"unclosed", Repeat("<e>", 50), 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlNestingDepth(c.text.c_str(), 100), c.depth) << c.what;
        EXPECT_GE(XmlNestingDepth(c.text.c_str(), 100), sitepos_test::ParsedXmlDepth(c.text)) << c.what;
    }
    // Counting stops past the limit; a null text is empty.
    EXPECT_EQ(XmlNestingDepth(Repeat("<e>", 5000).c_str(), 10), 11u);
    EXPECT_EQ(XmlNestingDepth(nullptr, 10), 0u);
}

// A parse of text nested just within the documented limit (256 levels)
// succeeds on a phone-sized stack; one level more is refused unparsed,
// however deep.
TEST(XmlDepthTest, ParsesOnlyWithinTheLimit)
{
    const struct {
        unsigned int depth;
        bool parsed;
    } cases[] = {{256, true}, {257, false}, {100000, false}};
    for (const auto& c : cases) {
        const std::string text = Repeat("<e v='/>'>", c.depth) + Repeat("</e>", c.depth);
        ASSERT_TRUE(sitepos_test::RunOnStack(sitepos_test::kPhoneThreadStack, [&] {
            TiXmlDocument document;
            EXPECT_EQ(tarvo::ParseXmlWithinDepth(document, text), c.parsed) << c.depth;
            EXPECT_EQ(document.RootElement() != nullptr, c.parsed) << c.depth;
            EXPECT_FALSE(document.Error()) << c.depth;
        }));
    }
}

// Files read as LoadFile reads them: line ends become "\n", and reading
// stops at a NUL.
TEST(XmlDepthTest, LoadsFilesLikeTinyXml)
{
    sitepos_test::TempDir tmp;
    const std::string path = tmp.File("doc.xml");
    const std::string bytes("<r a='x\r\ny\rz'>t</r>\0<<", 22);
    Put(path, bytes);
    TiXmlDocument loaded;
    ASSERT_TRUE(tarvo::LoadXmlFileWithinDepth(loaded, path));
    TiXmlDocument reference;
    ASSERT_TRUE(reference.LoadFile(path));
    EXPECT_STREQ(loaded.RootElement()->Attribute("a"), "x\ny\nz");
    EXPECT_STREQ(loaded.RootElement()->Attribute("a"), reference.RootElement()->Attribute("a"));

    TiXmlDocument document;
    Put(path, "<r>");
    EXPECT_FALSE(tarvo::LoadXmlFileWithinDepth(document, path));
    EXPECT_FALSE(tarvo::LoadXmlFileWithinDepth(document, tmp.File("absent.xml")));
    Put(path, Repeat("<e>", kMaxXmlDepth + 1));
    TiXmlDocument deep;
    EXPECT_FALSE(tarvo::LoadXmlFileWithinDepth(deep, path));
    EXPECT_EQ(deep.FirstChild(), nullptr);
}
