#include "Utility/TarvoUtility_BML_Common.h"

#include <map>

#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_FileLoader.h"

namespace tarvo {

BmlAttribute::BmlAttribute(const char* name) : m_name(name != nullptr ? name : "") {}

void BmlAttribute::SetValue(const char* value)
{
    m_value = value != nullptr ? value : "";
}

BmlElement::~BmlElement()
{
    Clear();
}

void BmlElement::Clear()
{
    for (BmlAttribute* attribute : m_attributes) {
        delete attribute;
    }
    m_attributes.clear();
    // The subtree is taken apart through a list of its own: each element is
    // deleted after its children moved to the list, so no destructor recurses
    // however deep the tree was built.
    std::vector<BmlElement*> pending;
    pending.swap(m_children);
    while (!pending.empty()) {
        BmlElement* element = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), element->m_children.begin(), element->m_children.end());
        element->m_children.clear();
        delete element;
    }
}

void BmlElement::SetValue(const char* value)
{
    m_value = value != nullptr ? value : "";
}

// A name already present keeps its place and takes the new value; a new one goes to the end.
void BmlElement::SetAttribute(const char* name, const char* value)
{
    BmlAttribute* attribute = GetAttribute(name);
    if (attribute == nullptr) {
        attribute = new BmlAttribute(name);
        m_attributes.push_back(attribute);
    }
    attribute->SetValue(value);
}

BmlAttribute* BmlElement::GetAttribute(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (BmlAttribute* attribute : m_attributes) {
        if (std::strcmp(attribute->GetName(), name) == 0) {
            return attribute;
        }
    }
    return nullptr;
}

BmlAttribute* BmlElement::GetAttribute(unsigned int index)
{
    return index < m_attributes.size() ? m_attributes[index] : nullptr;
}

// Ownership passes to this element. The child must not be null, because saving the tree visits it
// without a check.
void BmlElement::AddChild(BmlElement* child)
{
    m_children.push_back(child);
}

void BmlElement::InsertChild(unsigned int index, BmlElement* child)
{
    // An index past the end appends: with two children, index 9 becomes 2.
    if (index > m_children.size()) {
        index = static_cast<unsigned int>(m_children.size());
    }
    m_children.insert(m_children.begin() + index, child);
}

BmlElement* BmlElement::GetChild(unsigned int index)
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

// Works only after relocation, when names are real pointers. The returned text lies inside the
// image and lives as long as it does.
const char* FixedBmlElement::GetAttribute(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (int64_t i = 0; i < m_attributeCount; ++i) {
        if (std::strcmp(m_attributes[i].m_name, name) == 0) {
            return m_attributes[i].m_value;
        }
    }
    return nullptr;
}

// Looks at direct children only and appends to found without clearing it, so results of several
// calls can be gathered.
void FixedBmlElement::GetChildrenByValue(std::vector<FixedBmlElement*>& found, const char* value)
{
    if (value == nullptr) {
        return;
    }
    for (int64_t i = 0; i < m_childCount; ++i) {
        if (std::strcmp(m_children[i].m_value, value) == 0) {
            found.push_back(&m_children[i]);
        }
    }
}

namespace {

// The writer and the validator address element fields at offsets 0, 8, 16, 24 and 32 and attribute
// fields at 0 and 8, so both structs must keep that order with 8-byte fields.
const uint32_t kElementSize = sizeof(FixedBmlElement);
const uint32_t kAttributeSize = sizeof(FixedBmlAttribute);

// Maps each distinct text to its offset in the pool, so repeated names and values are stored once.
// The offsets stay 0 until WriteBmlToFile assigns them.
typedef std::map<std::string, unsigned int, CompareBmlString> StringPool;

// Trees built in memory have no depth bound: the walks below keep their own
// stacks instead of recursing.
void CollectTree(BmlElement* root, uint32_t& elements, uint32_t& attributes, StringPool& pool)
{
    std::vector<BmlElement*> pending(1, root);
    while (!pending.empty()) {
        BmlElement* element = pending.back();
        pending.pop_back();
        ++elements;
        pool.emplace(element->GetValue(), 0);
        for (unsigned int i = 0; i < element->GetNumAttributes(); ++i) {
            BmlAttribute* attribute = element->GetAttribute(i);
            ++attributes;
            pool.emplace(attribute->GetName(), 0);
            pool.emplace(attribute->GetValue(), 0);
        }
        for (unsigned int i = element->GetNumChildren(); i > 0; --i) {
            pending.push_back(element->GetChild(i - 1));
        }
    }
}

// Image fields are in the host's byte order (little-endian on every target),
// the order in which relocation adds to them.
void PutField(unsigned char* image, uint32_t offset, uint64_t value)
{
    std::memcpy(image + offset, &value, sizeof(value));
}

struct ImageWriter {
    unsigned char* image;
    const StringPool& pool;
    uint32_t stringBase;
    uint32_t elementCursor;
    uint32_t attributeCursor;

    // The lookup result is used unchecked, which holds because CollectTree visited the same tree;
    // the tree must not change between the passes.
    uint32_t TextOffset(const char* text) const { return stringBase + pool.find(text)->second; }

    // Depth first, children in order: an element's record, its attributes
    // at the attribute cursor, then its children's block reserved at the
    // element cursor before any of them is written.
    void Write(BmlElement* root, uint32_t rootRecord)
    {
        std::vector<std::pair<BmlElement*, uint32_t>> pending(1, {root, rootRecord});
        while (!pending.empty()) {
            BmlElement* element = pending.back().first;
            const uint32_t record = pending.back().second;
            pending.pop_back();
            const uint32_t attributes = element->GetNumAttributes();
            const uint32_t children = element->GetNumChildren();
            PutField(image, record, TextOffset(element->GetValue()));
            PutField(image, record + 8, attributes);
            PutField(image, record + 16, attributeCursor);
            PutField(image, record + 24, children);
            PutField(image, record + 32, elementCursor);
            for (uint32_t i = 0; i < attributes; ++i) {
                BmlAttribute* attribute = element->GetAttribute(i);
                PutField(image, attributeCursor, TextOffset(attribute->GetName()));
                PutField(image, attributeCursor + 8, TextOffset(attribute->GetValue()));
                attributeCursor += kAttributeSize;
            }
            const uint32_t block = elementCursor;
            elementCursor += kElementSize * children;
            for (uint32_t i = children; i > 0; --i) {
                pending.emplace_back(element->GetChild(i - 1), block + kElementSize * (i - 1));
            }
        }
    }
};

uint64_t GetField(const unsigned char* image, uint64_t offset)
{
    uint64_t value;
    std::memcpy(&value, image + offset, sizeof(value));
    return value;
}

// Checks an image before relocation: every record reachable from the root
// lies inside it on an 8-byte boundary and claims its words for itself alone
// (so no record is reached twice and none overlap), no element lies deeper
// than kMaxFixedBmlDepth, and every text starts inside it and ends at a NUL
// that lies in no record.
class ImageValidator {
public:
    ImageValidator(const unsigned char* image, uint64_t size)
        : m_image(image), m_size(size), m_claimed(size / 8 + 1, false)
    {
    }

    bool Check()
    {
        if (m_size < kElementSize || !Claim(0, kElementSize)) {
            return false;
        }
        // Records with their levels, the root's being 1.
        std::vector<std::pair<uint64_t, unsigned int>> pending(1, {0, 1});
        while (!pending.empty()) {
            const uint64_t record = pending.back().first;
            const unsigned int level = pending.back().second;
            pending.pop_back();
            m_texts.push_back(GetField(m_image, record));
            const uint64_t attributeCount = GetField(m_image, record + 8);
            const uint64_t attributes = GetField(m_image, record + 16);
            const uint64_t childCount = GetField(m_image, record + 24);
            const uint64_t children = GetField(m_image, record + 32);
            if (!Block(attributes, attributeCount, kAttributeSize) || !Block(children, childCount, kElementSize) ||
                (childCount > 0 && level >= kMaxFixedBmlDepth)) {
                return false;
            }
            for (uint64_t i = 0; i < attributeCount; ++i) {
                m_texts.push_back(GetField(m_image, attributes + kAttributeSize * i));
                m_texts.push_back(GetField(m_image, attributes + kAttributeSize * i + 8));
            }
            for (uint64_t i = 0; i < childCount; ++i) {
                pending.emplace_back(children + kElementSize * i, level + 1);
            }
        }
        for (uint64_t text : m_texts) {
            if (text >= m_size) {
                return false;
            }
            const void* end = std::memchr(m_image + text, 0, static_cast<size_t>(m_size - text));
            if (end == nullptr || m_claimed[(static_cast<const unsigned char*>(end) - m_image) / 8]) {
                return false;
            }
        }
        return true;
    }

private:
    // A block of count records; an empty one only has to point inside.
    bool Block(uint64_t offset, uint64_t count, uint64_t recordSize)
    {
        // Dividing the space left avoids a product that could overflow. With size 200, offset 40
        // and 40-byte records, four fit and a count of five is refused.
        if (offset > m_size || count > (m_size - offset) / recordSize) {
            return false;
        }
        return count == 0 || Claim(offset, count * recordSize);
    }

    bool Claim(uint64_t offset, uint64_t length)
    {
        if (offset % 8 != 0 || offset > m_size || length > m_size - offset) {
            return false;
        }
        // Offset 40 with length 80 claims words 5 to 14. Words marked before a clash stay marked,
        // which is harmless because the whole check then fails.
        for (uint64_t word = offset / 8; word < (offset + length) / 8; ++word) {
            if (m_claimed[word]) {
                return false;
            }
            m_claimed[word] = true;
        }
        return true;
    }

    const unsigned char* m_image;
    uint64_t m_size;
    std::vector<bool> m_claimed;  // one flag per 8-byte word
    std::vector<uint64_t> m_texts;
};

// Before relocation the pointer field really holds an offset from the image start: 40 with base
// 0x1000 becomes 0x1028.
template <typename T>
T* Relocated(T* field, uintptr_t base)
{
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(field) + base);
}

} // namespace

// The unnamed argument is ignored. A null root gives an image of zero bytes, which is too short
// for the loader to accept.
void WriteBmlToFile(BmlElement* root, void*, const std::string& path)
{
    uint32_t elements = 0;
    uint32_t attributes = 0;
    StringPool pool;
    if (root != nullptr) {
        CollectTree(root, elements, attributes, pool);
    }
    uint32_t poolSize = 0;
    // Offsets must be set before the writer runs. Each text takes its length plus one for the NUL:
    // "ab" then "c" get 0 and 3, and the pool is 5 bytes.
    for (auto& text : pool) {
        text.second = poolSize;
        poolSize += static_cast<uint32_t>(text.first.size()) + 1;
    }
    const uint32_t stringBase = kElementSize * elements + kAttributeSize * attributes;
    const uint32_t total = stringBase + poolSize;
    unsigned char* image = new unsigned char[total]();
    if (root != nullptr) {
        ImageWriter writer{image, pool, stringBase, kElementSize, kElementSize * elements};
        writer.Write(root, 0);
    }
    for (const auto& text : pool) {
        std::memcpy(image + stringBase + text.second, text.first.c_str(), text.first.size() + 1);
    }
    TVO_SetDataToLocal(path.c_str(), reinterpret_cast<const char*>(image), static_cast<int>(total));
    delete[] image;
}

// On success the loaded buffer itself becomes the tree, to be released with DestroyFixedBml; on
// failure it is freed here and null is returned.
FixedBmlElement* CreateFixedBmlFromFile(void*, const std::string& path)
{
    unsigned char* data = nullptr;
    int size = 0;
    if (TVO_GetDataFromLocal(path.c_str(), data, size) != 0 || data == nullptr) {
        delete[] data;
        return nullptr;
    }
    FixedBmlElement* root = CreateFixedBmlFromBuffer(data, static_cast<uint64_t>(size));
    if (root == nullptr) {
        delete[] data;
    }
    return root;
}

// Works inside the given buffer, so the root has the same address and the buffer must outlive it.
// When null is returned the buffer is unchanged and still belongs to the caller.
FixedBmlElement* CreateFixedBmlFromBuffer(void* image, uint64_t size)
{
    if (image == nullptr || reinterpret_cast<uintptr_t>(image) % alignof(FixedBmlElement) != 0) {
        return nullptr;
    }
    ImageValidator validator(static_cast<const unsigned char*>(image), size);
    if (!validator.Check()) {
        return nullptr;
    }
    FixedBmlElement* root = static_cast<FixedBmlElement*>(image);
    RelocateFixedBmlElement(root, reinterpret_cast<uintptr_t>(image));
    return root;
}

// Does no bounds checks of its own, so the image must have passed the validator. A second run
// would add the base again and ruin every pointer.
void RelocateFixedBmlElement(FixedBmlElement* element, uintptr_t base)
{
    // Depth first with an explicit stack, so a deep image cannot exhaust the call stack.
    std::vector<FixedBmlElement*> pending(1, element);
    while (!pending.empty()) {
        FixedBmlElement* e = pending.back();
        pending.pop_back();
        // An element's own pointers are converted first, since the loops below reach its
        // attributes and children through them.
        e->m_value = Relocated(e->m_value, base);
        e->m_attributes = Relocated(e->m_attributes, base);
        e->m_children = Relocated(e->m_children, base);
        for (int64_t i = 0; i < e->m_attributeCount; ++i) {
            e->m_attributes[i].m_name = Relocated(e->m_attributes[i].m_name, base);
            e->m_attributes[i].m_value = Relocated(e->m_attributes[i].m_value, base);
        }
        // Pushed last to first, so the first child is popped next and elements are handled in tree
        // order.
        for (int64_t i = e->m_childCount; i > 0; --i) {
            pending.push_back(&e->m_children[i - 1]);
        }
    }
}

// The root lies at offset 0, so its address is that of the whole block, which must come from new
// unsigned char[].
void DestroyFixedBml(FixedBmlElement* root)
{
    delete[] reinterpret_cast<unsigned char*>(root);
}

BmlElement* FixedBmlElementToBmlElement(FixedBmlElement* element)
{
    // Depth first with an explicit stack; each converted element is added to
    // its parent before its own children, so children keep their order.
    BmlElement* root = nullptr;
    std::vector<std::pair<FixedBmlElement*, BmlElement*>> pending(1, {element, nullptr});
    while (!pending.empty()) {
        FixedBmlElement* from = pending.back().first;
        BmlElement* parent = pending.back().second;
        pending.pop_back();
        BmlElement* out = new BmlElement();
        out->SetValue(from->m_value);
        for (int64_t i = 0; i < from->m_attributeCount; ++i) {
            out->SetAttribute(from->m_attributes[i].m_name, from->m_attributes[i].m_value);
        }
        if (parent != nullptr) {
            parent->AddChild(out);
        } else {
            root = out;
        }
        for (int64_t i = from->m_childCount; i > 0; --i) {
            pending.emplace_back(&from->m_children[i - 1], out);
        }
    }
    return root;
}

// A null root stops the process. The caller owns the returned tree, and the fixed image still has
// to be released separately.
BmlElement* CreateBmlFromFixedBml(FixedBmlElement* root)
{
    TVO_ASSERT(0 != root);
    return FixedBmlElementToBmlElement(root);
}

} // namespace tarvo
