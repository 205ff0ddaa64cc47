#ifndef TARVOUTILITY_BML_COMMON_H
#define TARVOUTILITY_BML_COMMON_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvo {

class BmlAttribute {
public:
    explicit BmlAttribute(const char* name);

    void SetValue(const char* value);
    const char* GetName() const { return m_name.c_str(); }
    const char* GetValue() const { return m_value.c_str(); }

private:
    std::string m_name;
    std::string m_value;
};

// Deepest tree an image may hold (the root is level 1): a real tree is
// shallow, and an image with an element below this level is refused.
const unsigned int kMaxFixedBmlDepth = 1024;

// An editable element: a text value, named attributes in insertion order and
// ordered children. It owns its attributes and children; deleting or
// clearing a tree of any depth does not recurse.
class BmlElement {
public:
    BmlElement() = default;
    ~BmlElement();

    // Deletes the attributes and the subtree; the value stays.
    void Clear();

    void SetValue(const char* value);
    const char* GetValue() const { return m_value.c_str(); }

    // The first attribute of that name gets the value, or a new one is appended.
    void SetAttribute(const char* name, const char* value);
    BmlAttribute* GetAttribute(const char* name);
    unsigned int GetNumAttributes() const { return static_cast<unsigned int>(m_attributes.size()); }
    BmlAttribute* GetAttribute(unsigned int index);

    // Both take ownership; an index past the end appends.
    void AddChild(BmlElement* child);
    void InsertChild(unsigned int index, BmlElement* child);
    unsigned int GetNumChildren() const { return static_cast<unsigned int>(m_children.size()); }
    BmlElement* GetChild(unsigned int index);

private:
    BmlElement(const BmlElement&) = delete;
    BmlElement& operator=(const BmlElement&) = delete;

    std::string m_value;
    std::vector<BmlAttribute*> m_attributes;
    std::vector<BmlElement*> m_children;
};

// Order of the image's string pool.
struct CompareBmlString {
    bool operator()(const std::string& a, const std::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};

struct FixedBmlAttribute {
    const char* m_name;
    const char* m_value;
};

// A record of the flat image. Stored, the pointer fields hold offsets from the
// image's first byte; after relocation they point into the same buffer. The
// children of one element are consecutive records.
struct FixedBmlElement {
    const char* m_value;
    int64_t m_attributeCount;
    FixedBmlAttribute* m_attributes;
    int64_t m_childCount;
    FixedBmlElement* m_children;

    // The value of the first attribute of that name, or null.
    const char* GetAttribute(const char* name);
    // Appends every direct child whose value equals value, in order.
    void GetChildrenByValue(std::vector<FixedBmlElement*>& found, const char* value);
};

static_assert(sizeof(FixedBmlElement) == 40, "element records are 40 bytes");
static_assert(sizeof(FixedBmlAttribute) == 16, "attribute records are 16 bytes");

// Writes the image of the tree to path; the second argument is not used. A
// tree of any depth is written (one deeper than kMaxFixedBmlDepth does not
// read back).
void WriteBmlToFile(BmlElement* root, void* unused, const std::string& path);

// The image loaded from path and relocated, or null when the file cannot be
// loaded or is not a sound image. Release with DestroyFixedBml.
FixedBmlElement* CreateFixedBmlFromFile(void* unused, const std::string& path);

// Relocates an image of size bytes in place and returns its root; null (and
// the bytes untouched) unless every record and text lies inside the image,
// no record is reached twice or overlaps another, no element lies deeper than
// kMaxFixedBmlDepth, and every text ends there.
FixedBmlElement* CreateFixedBmlFromBuffer(void* image, uint64_t size);

// Adds base to every pointer field reachable from element; trusts the image.
void RelocateFixedBmlElement(FixedBmlElement* element, uintptr_t base);

// Frees the image that begins with root.
void DestroyFixedBml(FixedBmlElement* root);

// New editable trees; repeated attribute names keep the last value. Neither
// recurses.
BmlElement* FixedBmlElementToBmlElement(FixedBmlElement* element);
BmlElement* CreateBmlFromFixedBml(FixedBmlElement* root);

} // namespace tarvo

#endif
