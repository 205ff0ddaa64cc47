/*
 * Checks how a DataSetDescription is turned into XML and read back, from a memory buffer and from
 * a file. The helpers carry the flow: Sample fills a record, Printed writes it to text, ReadText
 * parses such text, and ExpectSample compares the outcome with Sample's values. The tests then
 * vary the document: exact layout, a second read into the same record, missing or unusable parts,
 * and nesting around kMaxXmlDepth. Sample and ExpectSample hold the same numbers twice, so a value
 * changed in one has to change in the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utility/TarvoUtility_DataSetDescription.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "support/BuildingFixture.h"
#include "support/SmallStack.h"

using tarvo::DataSetDescription;
using tarvo::SheetItem;

namespace {

DataSetDescription Sample()
{
    DataSetDescription d;
    // Each 64-bit half is printed as two 32-bit groups, low group first: 0x0000000200000001
    // becomes 00000001-00000002. The halves differ in every group so that swapped groups show up.
    d.m_guid.data1 = 0x0000000200000001ull;
    d.m_guid.data2 = 0xffffffff0000000aull;
    d.m_dataForm = "tile";
    // The "<" has to be escaped on writing (a&lt;b) and turned back on reading.
    d.m_dataType = "a<b";
    d.m_dataTypeVersion = 3;
    d.m_dataVersion = -4;
    // The order is north, south, east, west, in radians. The document holds degrees, so 0.5 is
    // printed as 28.647890.
    d.m_extent = tarvo::LonLatRect(0.5, 0.25, 1.0, 0.75);
    // Both altitudes are exact binary fractions, which is why ExpectSample can compare them with
    // EXPECT_EQ after a trip through decimal text.
    d.m_minAltitude = -12.5;
    d.m_maxAltitude = 1234.0625;
    d.m_minLevel = 2;
    d.m_maxLevel = 65535;
    d.m_sheets.push_back(SheetItem{1, 5, 256, 128});
    d.m_sheets.push_back(SheetItem{6, 9, 512, 512});
    // The empty second name checks that an empty Attribute element still yields an entry instead
    // of being dropped.
    d.m_attributeNames = {"name", ""};
    return d;
}

std::string Printed(DataSetDescription& d)
{
    unsigned int size = 0;
    // The caller owns the returned array and frees it with delete[]. The size counts the text
    // alone, so the string is built from pointer and length and needs no terminator.
    unsigned char* bytes = DataSetDescription::WriteDataSetDescription(d, size);
    std::string text(reinterpret_cast<char*>(bytes), size);
    delete[] bytes;
    return text;
}

bool ReadText(DataSetDescription& d, const std::string& text)
{
    // Exactly the text's bytes, with no terminator after them.
    std::vector<unsigned char> bytes(text.begin(), text.end());
    return DataSetDescription::ReadDataSetDescription(d, bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Expects Sample's values, with its two sheets and two names repeated copies times. Single values
// are overwritten by a later read, while the two lists grow, so only the lists depend on copies.
void ExpectSample(const DataSetDescription& d, size_t copies)
{
    EXPECT_EQ(d.m_guid.data1, 0x0000000200000001ull);
    EXPECT_EQ(d.m_guid.data2, 0xffffffff0000000aull);
    EXPECT_EQ(d.m_dataForm, "tile");
    EXPECT_EQ(d.m_dataType, "a<b");
    EXPECT_EQ(d.m_dataTypeVersion, 3);
    EXPECT_EQ(d.m_dataVersion, -4);
    // Degrees are printed with six decimals, so up to 0.0000005 degrees, about 9e-9 radians, is
    // lost by rounding. That stays well inside the tolerance of 1e-7.
    EXPECT_NEAR(d.m_extent.m_north, 0.5, 1e-7);
    EXPECT_NEAR(d.m_extent.m_south, 0.25, 1e-7);
    EXPECT_NEAR(d.m_extent.m_east, 1.0, 1e-7);
    EXPECT_NEAR(d.m_extent.m_west, 0.75, 1e-7);
    EXPECT_EQ(d.m_minAltitude, -12.5);
    EXPECT_EQ(d.m_maxAltitude, 1234.0625);
    EXPECT_EQ(d.m_minLevel, 2);
    EXPECT_EQ(d.m_maxLevel, 65535);
    // These two are ASSERTs because the loop below indexes both vectors; with a wrong size it
    // would read past their end.
    ASSERT_EQ(d.m_sheets.size(), 2 * copies);
    ASSERT_EQ(d.m_attributeNames.size(), 2 * copies);
    for (size_t i = 0; i < copies; ++i) {
        const SheetItem& a = d.m_sheets[2 * i];
        const SheetItem& b = d.m_sheets[2 * i + 1];
        EXPECT_EQ(a.m_minLevel, 1);
        EXPECT_EQ(a.m_maxLevel, 5);
        EXPECT_EQ(a.m_width, 256);
        EXPECT_EQ(a.m_height, 128);
        EXPECT_EQ(b.m_minLevel, 6);
        EXPECT_EQ(b.m_width, 512);
        EXPECT_EQ(d.m_attributeNames[2 * i], "name");
        EXPECT_EQ(d.m_attributeNames[2 * i + 1], "");
    }
}

} // namespace

TEST(DataSetDescriptionTest, PrintedDocument)
{
    DataSetDescription d = Sample();
    // One sheet and one name keep the expected text short; SheetNum and AttributeNum must follow
    // the actual list sizes and print 1.
    d.m_sheets.resize(1);
    d.m_attributeNames.resize(1);
    // The comparison covers every byte, including indentation and the spelling of the element
    // names. Those spellings are part of the format: the reader refuses a root with another name.
    EXPECT_EQ(Printed(d),
              "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n"
              "<DataSetDescprion>\n"
              "    <DataDefine>\n"
              "        <GUID>00000001-00000002-0000000a-ffffffff</GUID>\n"
              "        <DataForm>tile</DataForm>\n"
              "        <DataType>a&lt;b</DataType>\n"
              "        <DataTypeVesrion>3</DataTypeVesrion>\n"
              "        <DataVesrion>-4</DataVesrion>\n"
              "    </DataDefine>\n"
              "    <DataRange>\n"
              "        <LonLatRect>28.647890,14.323945,57.295780,42.971835</LonLatRect>\n"
              "        <MinAltitude>-12.5000000000000000</MinAltitude>\n"
              "        <MaxAltitude>1234.0625000000000000</MaxAltitude>\n"
              "        <MinLevel>2</MinLevel>\n"
              "        <MaxLevel>65535</MaxLevel>\n"
              "    </DataRange>\n"
              "    <SheetInfo SheetNum=\"1\">\n"
              "        <SheetItem>\n"
              "            <MinLevel>1</MinLevel>\n"
              "            <MaxLevel>5</MaxLevel>\n"
              "            <Width>256</Width>\n"
              "            <Height>128</Height>\n"
              "        </SheetItem>\n"
              "    </SheetInfo>\n"
              "    <AttributeInfo AttributeNum=\"1\">\n"
              "        <Attribute>name</Attribute>\n"
              "    </AttributeInfo>\n"
              "</DataSetDescprion>\n");
}

TEST(DataSetDescriptionTest, RoundTripsThroughMemoryAndFiles)
{
    DataSetDescription written = Sample();
    const std::string text = Printed(written);

    DataSetDescription read;
    ASSERT_TRUE(ReadText(read, text));
    ExpectSample(read, 1);
    // Reading again appends the sheets and names once more.
    ASSERT_TRUE(ReadText(read, text));
    ExpectSample(read, 2);

    sitepos_test::TempDir tmp;
    const std::string path = tmp.File("description.xml");
    // Widening character by character is enough for an ASCII path. It is needed because the file
    // writer takes a wide path and the reader a narrow one.
    const std::wstring wide(path.begin(), path.end());
    EXPECT_TRUE(DataSetDescription::WriteDataSetDescription(written, wide.c_str()));
    DataSetDescription fromFile;
    ASSERT_TRUE(DataSetDescription::ReadDataSetDescription(fromFile, path.c_str()));
    ExpectSample(fromFile, 1);

    // The save's failure is the result.
    const std::string missing = tmp.File("absent/description.xml");
    const std::wstring wideMissing(missing.begin(), missing.end());
    EXPECT_FALSE(DataSetDescription::WriteDataSetDescription(written, wideMissing.c_str()));
    EXPECT_FALSE(DataSetDescription::ReadDataSetDescription(fromFile, missing.c_str()));
    EXPECT_FALSE(DataSetDescription::WriteDataSetDescription(written, static_cast<const wchar_t*>(nullptr)));
}

TEST(DataSetDescriptionTest, DocumentsThatAreRefusedOrIncomplete)
{
    // The expected sheets and version are given even where the result is false, because a refused
    // document can still have filled part of the record.
    struct Case {
        const char* what;
        std::string text;
        bool result;
        size_t sheets;
        int version;
    };
    const char* sections = "<DataDefine><DataVesrion>7</DataVesrion></DataDefine><DataRange/>";
    // Success needs all four sections under the right root. With SheetInfo missing the result is
    // false, yet version 7 has been stored; with nothing but SheetInfo one sheet is stored.
    // SheetNum='3' without any SheetItem gives zero sheets, so the elements count and not the
    // attribute.
    const std::vector<Case> cases = {
        {"wrong root name", "<DataSetDescription><DataDefine><DataVesrion>7</DataVesrion></DataDefine>"
                            "<DataRange/><SheetInfo/><AttributeInfo/></DataSetDescription>", false, 0, 0},
        {"no root", "<?xml version=\"1.0\" ?>", false, 0, 0},
        {"empty", "", false, 0, 0},
        {"all sections, no sheet", std::string("<DataSetDescprion>") + sections +
                                       "<SheetInfo SheetNum='3'/><AttributeInfo/></DataSetDescprion>", true, 0, 7},
        {"sheet info missing", std::string("<DataSetDescprion>") + sections + "<AttributeInfo/></DataSetDescprion>",
         false, 0, 7},
        {"only sheets", "<DataSetDescprion><SheetInfo><SheetItem><Width>9</Width></SheetItem></SheetInfo>"
                        "</DataSetDescprion>", false, 1, 0},
    };
    for (const Case& c : cases) {
        DataSetDescription d;
        EXPECT_EQ(ReadText(d, c.text), c.result) << c.what;
        EXPECT_EQ(d.m_sheets.size(), c.sheets) << c.what;
        EXPECT_EQ(d.m_dataVersion, c.version) << c.what;
    }
    DataSetDescription d;
    // A null buffer is refused even when the size claims four bytes.
    EXPECT_FALSE(DataSetDescription::ReadDataSetDescription(d, nullptr, 4));
}

// Absent values keep what the record held; a sheet item's absent fields are 0.
TEST(DataSetDescriptionTest, AbsentValues)
{
    DataSetDescription d = Sample();
    // Reading appends, so Sample's two sheets must go first; otherwise the count below would be
    // four.
    d.m_sheets.clear();
    ASSERT_TRUE(ReadText(d, "<DataSetDescprion><DataDefine><DataForm>new</DataForm><GUID/></DataDefine>"
                            "<DataRange><MinLevel>70000</MinLevel><MaxAltitude>x</MaxAltitude></DataRange>"
                            "<SheetInfo><SheetItem><Width>9</Width></SheetItem><SheetItem><MinLevel>3</MinLevel>"
                            "</SheetItem></SheetInfo><AttributeInfo/></DataSetDescprion>"));
    EXPECT_EQ(d.m_dataForm, "new");
    EXPECT_EQ(d.m_dataType, "a<b");
    EXPECT_EQ(d.m_guid, TarvoGUID());  // an empty GUID element reads as zero
    // Levels are kept in 16 bits: 70000 - 65536 = 4464 is what remains, without the read failing.
    EXPECT_EQ(d.m_minLevel, 70000 & 0xFFFF);
    // An element that is present but not a number overwrites the old 1234.0625 with 0, unlike the
    // absent MinAltitude, which keeps -12.5.
    EXPECT_EQ(d.m_maxAltitude, 0.0);
    EXPECT_EQ(d.m_minAltitude, -12.5);
    ASSERT_EQ(d.m_sheets.size(), 2u);
    EXPECT_EQ(d.m_sheets[0].m_width, 9);
    EXPECT_EQ(d.m_sheets[1].m_width, 0);
    EXPECT_EQ(d.m_sheets[1].m_minLevel, 3);
}

// Nesting past the limit is refused before it is parsed, from memory and
// from a file, and reads nothing; "/>" inside attribute values closes
// nothing. On a phone-sized stack.
TEST(DataSetDescriptionTest, DeepDocuments)
{
    // Builds a document with the given number of x elements inside AttributeInfo. Root and
    // AttributeInfo already take two levels, so kMaxXmlDepth - 2 more reach the limit exactly.
    // With closed false all end tags are left out.
    const auto nested = [](unsigned int levels, bool closed) {
        std::string text = "<DataSetDescprion><DataDefine/><DataRange/><SheetInfo/>"
                           "<AttributeInfo AttributeNum='/>'><Attribute>a</Attribute>";
        for (unsigned int i = 0; i < levels; ++i) {
            text += "<x v='/>'>";
        }
        for (unsigned int i = 0; closed && i < levels; ++i) {
            text += "</x>";
        }
        return text + (closed ? "</AttributeInfo></DataSetDescprion>" : "");
    };
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"at the limit", nested(tarvo::kMaxXmlDepth - 2, true), true},
        {"one level more", nested(tarvo::kMaxXmlDepth - 1, true), false},
        {"50,000 unclosed", nested(50000, false), false},
    };
    sitepos_test::TempDir tmp;
    for (const auto& c : cases) {
        const std::string path = tmp.File("deep.xml");
        ASSERT_TRUE(sitepos_test::WriteFileBytes(path, sitepos_test::Bytes(c.text.begin(), c.text.end())));
        // The parsing runs inside the lambda on the small stack, so recursion that goes too deep
        // would show here even if the test's own stack could hold it.
        ASSERT_TRUE(sitepos_test::RunOnStack(sitepos_test::kPhoneThreadStack, [&] {
            DataSetDescription fromBytes;
            EXPECT_EQ(ReadText(fromBytes, c.text), c.read) << c.what;
            // The parentheses select the count-and-value constructor: one "a" when the document is
            // read, an empty list when it is refused.
            EXPECT_EQ(fromBytes.m_attributeNames, std::vector<std::string>(c.read ? 1 : 0, "a")) << c.what;
            DataSetDescription fromFile;
            EXPECT_EQ(DataSetDescription::ReadDataSetDescription(fromFile, path.c_str()), c.read) << c.what;
            EXPECT_EQ(fromFile.m_attributeNames.size(), c.read ? 1u : 0u) << c.what;
        }));
    }
}
