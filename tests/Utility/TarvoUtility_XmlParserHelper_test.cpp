/*
 * Exercises the conversion between TinyXML elements and typed C++ values in both directions. The
 * loaders are fed literal XML and compared with the value or the caller's default. The writers are
 * judged by their bool result and by the text or attribute left on the element. Rectangles go
 * through a unit change on the way out and the reverse on the way back. Each test builds its own
 * elements in memory, so the tests share no state and need no order.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "Utility/TarvoUtility_XmlParserHelper.h"

using tarvo::LonLatRect;
using tarvo::XmlParserHelper;

namespace {

// Owns the parsed tree. Elements obtained through Root() belong to document, so a Doc must outlive
// the pointers taken from it.
struct Doc {
    explicit Doc(const char* xml) { document.Parse(xml); }
    TiXmlElement* Root() { return document.RootElement(); }
    TiXmlDocument document;
};

} // namespace

TEST(XmlParserHelperTest, LoadsAttributesWithDefaults)
{
    Doc doc("<e s='txt' i='12.9' neg='-1' d='2.5e1' h='ffffffff' h1='1f' t='true' ty='Truey' T='TRUE' one='1'/>");
    TiXmlElement* e = doc.Root();
    EXPECT_EQ(XmlParserHelper::LoadAttributeString(e, "s", "d"), "txt");
    EXPECT_EQ(XmlParserHelper::LoadAttributeString(e, "none", "d"), "d");
    EXPECT_EQ(XmlParserHelper::LoadAttributeWString(e, "s", L"d"), L"txt");
    EXPECT_EQ(XmlParserHelper::LoadAttributeWString(nullptr, "s", L"d"), L"d");
    // The integer loader cuts the fraction off instead of rounding: 12.9 gives 12, not 13.
    EXPECT_EQ(XmlParserHelper::LoadAttributeInt32(e, "i", 5), 12);
    EXPECT_EQ(XmlParserHelper::LoadAttributeInt32(e, "none", 5), 5);
    // A negative number read as unsigned wraps around, so -1 becomes 0xFFFFFFFF and not the
    // default 5.
    EXPECT_EQ(XmlParserHelper::LoadAttributeUInt32(e, "neg", 5), 0xFFFFFFFFu);
    EXPECT_EQ(XmlParserHelper::LoadAttributeDouble(e, "d", 1), 25.0);
    EXPECT_EQ(XmlParserHelper::LoadAttributeDouble(e, "none", 1), 1.0);
    // Where unsigned long has 64 bits, ~0ul has all 64 set, so eight hex f digits are expected
    // back sign-extended. 1f below has no high bit to extend and stays 31.
    EXPECT_EQ(XmlParserHelper::LoadAttributeDWORD(e, "h", 7), ~0ul);
    EXPECT_EQ(XmlParserHelper::LoadAttributeDWORD(e, "h1", 7), 0x1ful);
    EXPECT_EQ(XmlParserHelper::LoadAttributeDWORD(e, "none", 7), 7ul);
    // Characters after the word are tolerated and a capital first letter is accepted, but all
    // capitals and the digit 1 read as false.
    const std::pair<const char*, bool> bools[] = {{"t", true}, {"ty", true}, {"T", false}, {"one", false}};
    for (const auto& b : bools) {
        // The default is the opposite of the expected value, so a loader that merely fell back to
        // it would fail here.
        EXPECT_EQ(XmlParserHelper::LoadAttributeBool(e, b.first, !b.second), b.second) << b.first;
    }
    EXPECT_TRUE(XmlParserHelper::LoadAttributeBool(e, "none", true));
}

TEST(XmlParserHelperTest, LoadsTextWithDefaults)
{
    Doc doc("<r><i>12.9</i><d>-0.5</d><s>abc</s><g>00000001-00000002-0000000a-ffffffff</g><empty/></r>");
    TiXmlElement* r = doc.Root();
    EXPECT_EQ(XmlParserHelper::LoadTextInt32(r->FirstChildElement("i"), 3), 12);
    EXPECT_EQ(XmlParserHelper::LoadTextDouble(r->FirstChildElement("d"), 3), -0.5);
    EXPECT_EQ(XmlParserHelper::LoadTextString(r->FirstChildElement("s"), "x"), "abc");
    EXPECT_EQ(XmlParserHelper::LoadTextWString(r->FirstChildElement("s"), L"x"), L"abc");
    // An element that is present but has no text takes the default, just as a null element does.
    EXPECT_EQ(XmlParserHelper::LoadTextString(r->FirstChildElement("empty"), "x"), "x");
    EXPECT_EQ(XmlParserHelper::LoadTextInt32(nullptr, 3), 3);
    EXPECT_EQ(XmlParserHelper::LoadTextDouble(r->FirstChildElement("empty"), 3), 3.0);

    TarvoGUID guid = XmlParserHelper::LoadTarvoGUID(r->FirstChildElement("g"), nullptr);
    // Each pair of 32-bit groups fills one 64-bit word, low half first: 00000001-00000002 gives
    // 0x0000000200000001.
    EXPECT_EQ(guid.data1, 0x0000000200000001ull);
    EXPECT_EQ(guid.data2, 0xffffffff0000000aull);
    TarvoGUID def;
    def.data1 = 9;
    EXPECT_EQ(XmlParserHelper::LoadTarvoGUID(r->FirstChildElement("empty"), &def).data1, 9u);
    EXPECT_EQ(XmlParserHelper::LoadTarvoGUID(nullptr, nullptr), TarvoGUID());
}

TEST(XmlParserHelperTest, RectanglesTravelInDegrees)
{
    TiXmlElement e("r");
    LonLatRect rect(0.5, 0.25, 1.0, 0.75);  // north, south, east, west in radians
    ASSERT_TRUE(XmlParserHelper::WriteLonLatRect(&e, rect));
    // The order is north, south, east, west, with six decimals: 0.5 * 180 / pi = 28.647890.
    EXPECT_STREQ(e.GetText(), "28.647890,14.323945,57.295780,42.971835");
    LonLatRect back = XmlParserHelper::LoadLonLatRect(&e, nullptr);
    // Rounding to six decimals loses at most 0.0000005 degrees, about 9e-9 radians, well inside
    // the tolerance.
    EXPECT_NEAR(back.m_north, 0.5, 1e-7);
    EXPECT_NEAR(back.m_south, 0.25, 1e-7);
    EXPECT_NEAR(back.m_east, 1.0, 1e-7);
    EXPECT_NEAR(back.m_west, 0.75, 1e-7);

    // Numbers the text lacks come from the default, scaled like the others.
    TiXmlElement partial("r");
    XmlParserHelper::WriteTextString(&partial, "90,45");
    // This default holds degrees. East and west are absent from the text, so 180 and 360 are taken
    // from here and come out as pi and 2 pi.
    LonLatRect def(0, 0, 180, 360);
    LonLatRect mixed = XmlParserHelper::LoadLonLatRect(&partial, &def);
    EXPECT_NEAR(mixed.m_north, 1.5707963267948966, 1e-12);
    EXPECT_NEAR(mixed.m_south, 0.7853981633974483, 1e-12);
    EXPECT_NEAR(mixed.m_east, 3.141592653589793, 1e-12);
    EXPECT_NEAR(mixed.m_west, 6.283185307179586, 1e-12);
    // With no element the default is returned unscaled: 180 stays 180, unlike the mixed case
    // above.
    LonLatRect none = XmlParserHelper::LoadLonLatRect(nullptr, &def);
    EXPECT_EQ(none.m_east, 180.0);
}

TEST(XmlParserHelperTest, WritersAndTheirRefusals)
{
    TiXmlElement e("e");
    EXPECT_TRUE(XmlParserHelper::WriteAttributeString(&e, "id", "x"));
    EXPECT_TRUE(XmlParserHelper::WriteAttributeWString(&e, "w", L"wide"));
    EXPECT_TRUE(XmlParserHelper::WriteAttributeInt32(&e, "n", -3));
    EXPECT_TRUE(XmlParserHelper::WriteAttributeDouble(&e, "d", 0.5));
    EXPECT_STREQ(e.Attribute("id"), "x");
    EXPECT_STREQ(e.Attribute("w"), "wide");
    EXPECT_STREQ(e.Attribute("n"), "-3");
    // Read back as a number, so the exact spelling of the attribute text is not fixed by this
    // check.
    EXPECT_EQ(XmlParserHelper::LoadAttributeDouble(&e, "d", 0), 0.5);
    EXPECT_FALSE(XmlParserHelper::WriteAttributeString(nullptr, "id", "x"));
    EXPECT_FALSE(XmlParserHelper::WriteAttributeString(&e, nullptr, "x"));
    EXPECT_FALSE(XmlParserHelper::WriteAttributeInt32(nullptr, "n", 1));
    EXPECT_FALSE(XmlParserHelper::WriteAttributeDouble(&e, nullptr, 1));

    // Lambdas without captures convert to the plain function pointer, which lets one loop run each
    // text writer against a real element and against null.
    struct Case {
        bool (*write)(TiXmlElement*);
        const char* text;
    };
    const Case cases[] = {
        {[](TiXmlElement* t) { return XmlParserHelper::WriteTextString(t, "plain"); }, "plain"},
        {[](TiXmlElement* t) { return XmlParserHelper::WriteTextWString(t, L"wide"); }, "wide"},
        {[](TiXmlElement* t) { return XmlParserHelper::WriteTextInt32(t, -42); }, "-42"},
        {[](TiXmlElement* t) { return XmlParserHelper::WriteTextDouble(t, 0.1); }, "0.1000000000000000"},
        {[](TiXmlElement* t) {
             TarvoGUID g;
             g.data1 = 0x0000000200000001ull;
             g.data2 = 0xffffffff0000000aull;
             return XmlParserHelper::WriteTarvoGUID(t, g);
         },
         "00000001-00000002-0000000a-ffffffff"},
    };
    for (const Case& c : cases) {
        // A fresh element per case keeps GetText() from seeing the text of an earlier writer.
        TiXmlElement t("t");
        EXPECT_TRUE(c.write(&t)) << c.text;
        EXPECT_STREQ(t.GetText(), c.text);
        EXPECT_FALSE(c.write(nullptr)) << c.text;
    }
    LonLatRect rect;
    EXPECT_FALSE(XmlParserHelper::WriteLonLatRect(nullptr, rect));
}
