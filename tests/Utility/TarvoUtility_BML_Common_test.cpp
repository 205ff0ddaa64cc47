/*
 * Builds small element trees on the heap, writes them to files as flat images and checks both the
 * exact bytes and what the readers make of them. An image starts as 8-byte fields holding offsets
 * from its first byte; reading turns these into pointers within the same buffer, and a second
 * conversion gives an independent mutable tree. Damage tests patch single fields of a sound image,
 * so they depend on the layout that the layout test pins down. Deep chains run on a small stack to
 * show that depth does not turn into recursion.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_BML_Common.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "support/SmallStack.h"

using tarvo::BmlElement;
using tarvo::FixedBmlElement;

namespace {

// Hands the children over to the new element: deleting the root later takes the whole tree with
// it, so callers must not delete a child themselves or put it under two parents.
BmlElement* Element(const char* value, std::vector<std::pair<const char*, const char*>> attributes = {},
                    std::vector<BmlElement*> children = {})
{
    BmlElement* e = new BmlElement();
    e->SetValue(value);
    for (const auto& a : attributes) {
        e->SetAttribute(a.first, a.second);
    }
    for (BmlElement* child : children) {
        e->AddChild(child);
    }
    return e;
}

// R(id=1) with children X(k=v) and Y; X has the child Z(id=1), whose value
// repeats R's.
BmlElement* SampleTree()
{
    // Built from the bottom up because a parent needs its finished children. Sharing "r", "id" and
    // "1" between top and bottom lets the layout test see that equal strings are stored once.
    BmlElement* z = Element("r", {{"id", "1"}});
    BmlElement* x = Element("x", {{"k", "v"}}, {z});
    return Element("r", {{"id", "1"}}, {x, Element("y")});
}

// A missing file and an empty one both come back as an empty vector, so a test that must tell them
// apart needs another check.
std::vector<unsigned char> ReadBytes(const std::string& path)
{
    unsigned char* data = nullptr;
    int size = 0;
    std::vector<unsigned char> out;
    // Zero means success; only then are data and size used.
    if (TVO_GetDataFromLocal(path.c_str(), data, size) == 0) {
        out.assign(data, data + size);
    }
    // The loader's array belongs to the caller. After a failed load that left the pointer null,
    // this does nothing.
    delete[] data;
    return out;
}

// Goes through a real file, as the writer's output is only taken from disk here. The result is 223
// bytes: four 40-byte records, three 16-byte attributes and 15 bytes of text.
std::vector<unsigned char> SampleImage()
{
    const std::string path = testing::TempDir() + "sitepos_bml_sample.bml";
    BmlElement* root = SampleTree();
    tarvo::WriteBmlToFile(root, nullptr, path);
    delete root;
    return ReadBytes(path);
}

// Copies the bytes instead of casting, since a vector of bytes promises no uint64_t object at that
// place. The caller must keep offset + 8 within the image.
uint64_t Field(const std::vector<unsigned char>& image, size_t offset)
{
    uint64_t v;
    std::memcpy(&v, image.data() + offset, 8);
    return v;
}

void SetField(std::vector<unsigned char>& image, size_t offset, uint64_t v)
{
    std::memcpy(image.data() + offset, &v, 8);
}

// An 8-aligned heap copy of exactly the given size, as the loader hands out.
struct HeapImage {
    // Having no spare bytes behind the data matters for the truncated images, where a read past
    // the end would leave the allocation. Element pointers obtained from data are valid only while
    // this object lives.
    explicit HeapImage(const std::vector<unsigned char>& bytes) : size(bytes.size()), data(new unsigned char[bytes.size()])
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~HeapImage() { delete[] data; }
    size_t size;
    unsigned char* data;
};

// depth elements, each the only child of the one above; the bottom one is
// "leaf". Built from the bottom, alternately with AddChild and InsertChild.
BmlElement* Chain(unsigned int depth)
{
    // A depth of 1 gives the leaf alone. Building upward makes each step constant work, with no
    // walk down to find the bottom.
    BmlElement* top = Element("leaf");
    for (unsigned int level = 1; level < depth; ++level) {
        BmlElement* parent = new BmlElement();
        if (level % 2 == 0) {
            parent->AddChild(top);
        } else {
            // The parent has no children yet, so index 5 lies past the end and the child is simply
            // appended.
            parent->InsertChild(5, top);
        }
        top = parent;
    }
    return top;
}

// Levels down the first children, and the bottom element's value.
std::pair<unsigned int, std::string> ChainDepth(BmlElement* e)
{
    // Counts the starting element too, so a lone leaf has depth 1. The loop keeps the check itself
    // from using stack in proportion to the depth.
    unsigned int depth = 1;
    while (e->GetNumChildren() > 0) {
        e = e->GetChild(0);
        ++depth;
    }
    return {depth, e->GetValue()};
}

} // namespace

TEST(BmlElementTest, AttributesAndChildren)
{
    BmlElement root;
    root.SetAttribute("a", "1");
    root.SetAttribute("b", "2");
    // Setting an existing name replaces its value in place: the count stays 2 and "a" remains at
    // index 0.
    root.SetAttribute("a", "3");
    ASSERT_EQ(root.GetNumAttributes(), 2u);
    // The unsigned suffix picks the lookup by index; a plain 0 could also convert to the pointer
    // taken by the lookup by name.
    EXPECT_STREQ(root.GetAttribute(0u)->GetName(), "a");
    EXPECT_STREQ(root.GetAttribute("a")->GetValue(), "3");
    EXPECT_EQ(root.GetAttribute(2u), nullptr);
    EXPECT_EQ(root.GetAttribute("c"), nullptr);

    root.AddChild(Element("first"));
    // An index past the end appends. The list goes from first, to first last, to zero first last,
    // and then to zero one first last.
    root.InsertChild(7, Element("last"));
    root.InsertChild(0, Element("zero"));
    root.InsertChild(1, Element("one"));
    ASSERT_EQ(root.GetNumChildren(), 4u);
    const char* expected[] = {"zero", "one", "first", "last"};
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_STREQ(root.GetChild(i)->GetValue(), expected[i]);
    }
    EXPECT_EQ(root.GetChild(4), nullptr);

    // Clearing drops children and attributes but not the element's own value.
    root.SetValue("kept");
    root.Clear();
    EXPECT_EQ(root.GetNumChildren(), 0u);
    EXPECT_EQ(root.GetNumAttributes(), 0u);
    EXPECT_STREQ(root.GetValue(), "kept");
}

// Records R, X, Y, Z; attribute blocks R, X, Z; one pool text per distinct
// string in strcmp order: "1" 0, "id" 2, "k" 5, "r" 7, "v" 9, "x" 11, "y" 13.
TEST(FixedBmlTest, ImageLayout)
{
    const std::vector<unsigned char> image = SampleImage();
    ASSERT_EQ(image.size(), 4u * 40 + 3 * 16 + 15);
    struct Record {
        size_t at;
        uint64_t fields[5];
    };
    // Fields are value offset, attribute count, attribute offset, child count and child offset.
    // Text starts at 160 + 48 = 208, so R's value is 208 + 7 = 215. Attribute blocks follow a
    // depth-first visit, R, X, Z, then Y: when Y is reached, the attribute cursor has moved past
    // Z's block to 208 and the child cursor past Z's record to 160.
    const Record records[] = {
        {0, {215, 1, 160, 2, 40}},     // R
        {40, {219, 1, 176, 1, 120}},   // X
        {80, {221, 0, 208, 0, 160}},   // Y: no attributes, no children: the cursors
        {120, {215, 1, 192, 0, 160}},  // Z shares R's value text
        {160, {210, 208}},             // R's id=1
        {176, {213, 217}},             // X's k=v
    };
    for (const Record& r : records) {
        // Offsets from 160 on are attributes, which have just a name and a value; the zeros
        // filling the rest of their table rows are not compared.
        const int n = r.at < 160 ? 5 : 2;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(Field(image, r.at + 8 * i), r.fields[i]) << "record at " << r.at << " field " << i;
        }
    }
    // Z's attribute name is 208 + 2, the same "id" text that R uses. The pool comparison below
    // gives its length explicitly because the text contains zero bytes.
    EXPECT_EQ(Field(image, 192), 210u);
    EXPECT_EQ(std::string(image.begin() + 208, image.end()), std::string("1\0id\0k\0r\0v\0x\0y\0", 15));

    // No root: an empty image, which reads back as nothing.
    const std::string empty = testing::TempDir() + "sitepos_bml_empty.bml";
    tarvo::WriteBmlToFile(nullptr, nullptr, empty);
    EXPECT_TRUE(ReadBytes(empty).empty());
    EXPECT_EQ(tarvo::CreateFixedBmlFromFile(nullptr, empty), nullptr);
    EXPECT_EQ(tarvo::CreateFixedBmlFromFile(nullptr, testing::TempDir() + "sitepos_bml_missing.bml"), nullptr);
}

TEST(FixedBmlTest, FileRoundTripAndLookups)
{
    const std::string path = testing::TempDir() + "sitepos_bml_round.bml";
    BmlElement* tree = SampleTree();
    // A second "x" after "y" shows that the lookup by value returns several matches in child order
    // and passes over the other child.
    tree->AddChild(Element("x", {{"k", "w"}}));
    tarvo::WriteBmlToFile(tree, nullptr, path);
    delete tree;

    FixedBmlElement* root = tarvo::CreateFixedBmlFromFile(nullptr, path);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->m_value, "r");
    EXPECT_STREQ(root->GetAttribute("id"), "1");
    EXPECT_EQ(root->GetAttribute("k"), nullptr);
    std::vector<FixedBmlElement*> xs;
    root->GetChildrenByValue(xs, "x");
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_STREQ(xs[0]->GetAttribute("k"), "v");
    EXPECT_STREQ(xs[1]->GetAttribute("k"), "w");
    EXPECT_STREQ(xs[0]->m_children[0].m_value, "r");

    // The conversion copies its strings, so the checks on back still hold after the image is
    // destroyed. The pointers in root and xs do not survive that call.
    BmlElement* back = tarvo::CreateBmlFromFixedBml(root);
    tarvo::DestroyFixedBml(root);
    ASSERT_EQ(back->GetNumChildren(), 3u);
    EXPECT_STREQ(back->GetAttribute("id")->GetValue(), "1");
    EXPECT_STREQ(back->GetChild(0)->GetChild(0)->GetAttribute("id")->GetValue(), "1");
    EXPECT_STREQ(back->GetChild(1)->GetValue(), "y");
    EXPECT_EQ(back->GetChild(1)->GetNumAttributes(), 0u);
    EXPECT_STREQ(back->GetChild(2)->GetAttribute("k")->GetValue(), "w");
    delete back;
}

TEST(FixedBmlTest, RepeatedAttributeNameKeepsTheLastValue)
{
    const std::string path = testing::TempDir() + "sitepos_bml_repeat.bml";
    BmlElement* tree = Element("r", {{"a", "1"}, {"b", "2"}});
    tarvo::WriteBmlToFile(tree, nullptr, path);
    delete tree;
    std::vector<unsigned char> bytes = ReadBytes(path);
    // The setter cannot produce a repeated name, so it is patched in. The single record ends at 40
    // and each attribute takes 16 bytes, which puts the second name at 56.
    SetField(bytes, 40 + 16, Field(bytes, 40));  // second name := "a"
    HeapImage image(bytes);
    FixedBmlElement* root = tarvo::CreateFixedBmlFromBuffer(image.data, image.size);
    ASSERT_NE(root, nullptr);
    BmlElement* back = tarvo::CreateBmlFromFixedBml(root);
    ASSERT_EQ(back->GetNumAttributes(), 1u);
    EXPECT_STREQ(back->GetAttribute("a")->GetValue(), "2");
    delete back;
}

// Every damaged image is refused and left as it was.
TEST(FixedBmlTest, UnsoundImagesAreRefused)
{
    const std::vector<unsigned char> good = SampleImage();
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Offsets refer to the 223-byte sample. Five children from 40 would end at 240. A count of
    // 2^62 times 40 wraps to 0 in 64 bits, and the largest count times 16 wraps to -16, so a
    // bounds check on the plain product would miss both. Text at 223 starts just past the end,
    // while cutting to 222 bytes removes only the final terminator.
    const std::vector<Case> cases = {
        {"shorter than a record", [](std::vector<unsigned char>& b) { b.resize(39); }},
        {"child count past the end", [](std::vector<unsigned char>& b) { SetField(b, 24, 5); }},
        {"huge child count", [](std::vector<unsigned char>& b) { SetField(b, 24, uint64_t(1) << 62); }},
        {"children past the end", [](std::vector<unsigned char>& b) { SetField(b, 32, 4000); }},
        {"huge attribute count", [](std::vector<unsigned char>& b) { SetField(b, 8, ~uint64_t(0)); }},
        {"misaligned attributes", [](std::vector<unsigned char>& b) { SetField(b, 16, 161); }},
        {"cycle back to the root", [](std::vector<unsigned char>& b) { SetField(b, 40 + 32, 0); }},
        {"child reached twice", [](std::vector<unsigned char>& b) {
             // Y now claims the record at 120, which X already lists as its child Z. There is no
             // cycle here, only one record with two parents.
             SetField(b, 80 + 24, 1);
             SetField(b, 80 + 32, 120);
         }},
        {"attributes shared", [](std::vector<unsigned char>& b) { SetField(b, 40 + 16, 160); }},
        {"attributes over a record", [](std::vector<unsigned char>& b) { SetField(b, 40 + 16, 120); }},
        {"text past the end", [](std::vector<unsigned char>& b) { SetField(b, 0, 223); }},
        {"last text unterminated", [](std::vector<unsigned char>& b) { b.resize(222); }},
        {"text ending inside a record", [](std::vector<unsigned char>& b) { SetField(b, 160 + 8, 8); }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        HeapImage image(bytes);
        EXPECT_EQ(tarvo::CreateFixedBmlFromBuffer(image.data, image.size), nullptr) << c.what;
        // Checking has to finish before the first offset is turned into a pointer; otherwise a
        // refused image would be left partly rewritten.
        EXPECT_EQ(0, std::memcmp(image.data, bytes.data(), bytes.size())) << c.what;
    }
    // The undamaged image must be accepted, or the refusals above would prove nothing about the
    // individual damage.
    HeapImage image(good);
    EXPECT_NE(tarvo::CreateFixedBmlFromBuffer(image.data, image.size), nullptr);
    EXPECT_EQ(tarvo::CreateFixedBmlFromBuffer(nullptr, 100), nullptr);
}

// On a phone-sized stack: an image as deep as the documented limit (1,024
// levels) is read and converted; one level more is refused.
TEST(FixedBmlTest, DepthLimit)
{
    const struct {
        unsigned int depth;
        bool read;
    } cases[] = {{1024, true}, {1025, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(sitepos_test::RunOnStack(sitepos_test::kPhoneThreadStack, [&c] {
            const std::string path = testing::TempDir() + "sitepos_bml_chain.bml";
            BmlElement* chain = Chain(c.depth);
            tarvo::WriteBmlToFile(chain, nullptr, path);
            delete chain;
            FixedBmlElement* root = tarvo::CreateFixedBmlFromFile(nullptr, path);
            // The chain is written at both depths; only reading applies the limit. An assertion
            // that fails here leaves just the lambda, not the whole test.
            ASSERT_EQ(root != nullptr, c.read) << c.depth;
            if (root != nullptr) {
                BmlElement* back = tarvo::CreateBmlFromFixedBml(root);
                tarvo::DestroyFixedBml(root);
                EXPECT_EQ(ChainDepth(back), std::make_pair(c.depth, std::string("leaf")));
                delete back;
            }
        }));
    }
}

// Trees built in memory have no depth bound: a million levels are written,
// converted, cleared and deleted on a phone-sized stack.
TEST(FixedBmlTest, MillionDeepTreeOnAPhoneStack)
{
    const unsigned int depth = 1000000;
    ASSERT_TRUE(sitepos_test::RunOnStack(sitepos_test::kPhoneThreadStack, [depth] {
        const std::string path = testing::TempDir() + "sitepos_bml_million.bml";
        BmlElement* chain = Chain(depth);
        tarvo::WriteBmlToFile(chain, nullptr, path);
        // Frees the 999,999 elements below the top, which stays usable until it is deleted.
        chain->Clear();
        EXPECT_EQ(chain->GetNumChildren(), 0u);
        delete chain;

        // The checked reader refuses this depth, so the steps below call relocation and conversion
        // directly to exercise them on the same image.
        EXPECT_EQ(tarvo::CreateFixedBmlFromFile(nullptr, path), nullptr);
        HeapImage image(ReadBytes(path));
        // Inner elements never had a value set and share one empty string of 1 byte; "leaf" takes
        // 5. That makes 40,000,006 bytes in total.
        ASSERT_EQ(image.size, size_t(depth) * 40 + 6);  // "\0leaf\0"
        auto* root = reinterpret_cast<FixedBmlElement*>(image.data);
        // Adds the buffer's address to the stored offsets, so it must run once, before the
        // conversion follows any of them.
        tarvo::RelocateFixedBmlElement(root, reinterpret_cast<uintptr_t>(image.data));
        BmlElement* back = tarvo::FixedBmlElementToBmlElement(root);
        EXPECT_EQ(ChainDepth(back), std::make_pair(depth, std::string("leaf")));
        delete back;
    }));
}
