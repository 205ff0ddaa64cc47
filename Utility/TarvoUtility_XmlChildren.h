#ifndef TARVOUTILITY_XMLCHILDREN_H
#define TARVOUTILITY_XMLCHILDREN_H

#include <tinyxml.h>

namespace tarvo {

// Calls visit for each child element of parent named name, in document
// order; a null name visits every child element.
template <typename Visit>
void ForEachChildElement(TiXmlElement* parent, const char* name, Visit visit)
{
    if (parent == nullptr) {
        return;
    }
    TiXmlElement* e = name != nullptr ? parent->FirstChildElement(name) : parent->FirstChildElement();
    while (e != nullptr) {
        visit(e);
        e = name != nullptr ? e->NextSiblingElement(name) : e->NextSiblingElement();
    }
}

} // namespace tarvo

#endif
