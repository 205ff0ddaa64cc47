// FixedBml image reader on arbitrary bytes: an accepted image is walked whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Utility/TarvoUtility_BML_Common.h"

namespace {

void Walk(tarvo::BmlElement* e)
{
    for (unsigned int i = 0; i < e->GetNumAttributes(); ++i) {
        (void)std::strlen(e->GetAttribute(i)->GetValue());
    }
    for (unsigned int i = 0; i < e->GetNumChildren(); ++i) {
        Walk(e->GetChild(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy, as the file loader hands it out.
    unsigned char* image = new unsigned char[size > 0 ? size : 1];
    if (size > 0) {
        std::memcpy(image, data, size);
    }
    tarvo::FixedBmlElement* root = tarvo::CreateFixedBmlFromBuffer(image, size);
    if (root == nullptr) {
        delete[] image;
        return 0;
    }
    std::vector<tarvo::FixedBmlElement*> found;
    root->GetChildrenByValue(found, "");
    (void)root->GetAttribute("id");
    tarvo::BmlElement* tree = tarvo::CreateBmlFromFixedBml(root);
    Walk(tree);
    delete tree;
    tarvo::DestroyFixedBml(root);
    return 0;
}
