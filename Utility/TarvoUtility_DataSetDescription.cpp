#include "Utility/TarvoUtility_DataSetDescription.h"

#include <tinyxml.h>

#include <cstring>

#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_XmlChildren.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "Utility/TarvoUtility_XmlParserHelper.h"

namespace tarvo {

namespace {

typedef XmlParserHelper Xml;

// Supplies the XML declaration and an empty root in one parse. The tag in this text must equal
// kRootName, or the reader rejects documents written here.
const char kSkeleton[] = "<?xml version=\"1.0\" encoding=\"GB2312\" ?><DataSetDescprion>\n</DataSetDescprion>";
const char kRootName[] = "DataSetDescprion";

// LinkEndChild hands the new element over to parent, which frees it with the document, so callers
// must not delete the returned pointer.
TiXmlElement* AddChild(TiXmlElement* parent, const char* name)
{
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddInt(TiXmlElement* parent, const char* name, int value)
{
    Xml::WriteTextInt32(AddChild(parent, name), value);
}

// Writes the four sections even when the description holds no sheets or attributes, because the
// reader returns false if one of them is missing.
void BuildDocument(DataSetDescription& d, TiXmlDocument& document)
{
    document.Parse(kSkeleton);
    TiXmlElement* root = document.RootElement();

    TiXmlElement* define = AddChild(root, "DataDefine");
    Xml::WriteTarvoGUID(AddChild(define, "GUID"), d.m_guid);
    Xml::WriteTextString(AddChild(define, "DataForm"), d.m_dataForm.c_str());
    Xml::WriteTextString(AddChild(define, "DataType"), d.m_dataType.c_str());
    AddInt(define, "DataTypeVesrion", d.m_dataTypeVersion);
    AddInt(define, "DataVesrion", d.m_dataVersion);

    TiXmlElement* range = AddChild(root, "DataRange");
    Xml::WriteLonLatRect(AddChild(range, "LonLatRect"), d.m_extent);
    Xml::WriteTextDouble(AddChild(range, "MinAltitude"), d.m_minAltitude);
    Xml::WriteTextDouble(AddChild(range, "MaxAltitude"), d.m_maxAltitude);
    AddInt(range, "MinLevel", d.m_minLevel);
    AddInt(range, "MaxLevel", d.m_maxLevel);

    TiXmlElement* sheets = AddChild(root, "SheetInfo");
    // The count is informative: the reader walks the SheetItem elements and does not look at
    // SheetNum. AttributeNum below is treated the same way.
    Xml::WriteAttributeInt32(sheets, "SheetNum", static_cast<int>(d.m_sheets.size()));
    for (const SheetItem& sheet : d.m_sheets) {
        TiXmlElement* item = AddChild(sheets, "SheetItem");
        AddInt(item, "MinLevel", sheet.m_minLevel);
        AddInt(item, "MaxLevel", sheet.m_maxLevel);
        AddInt(item, "Width", sheet.m_width);
        AddInt(item, "Height", sheet.m_height);
    }

    TiXmlElement* attributes = AddChild(root, "AttributeInfo");
    Xml::WriteAttributeInt32(attributes, "AttributeNum", static_cast<int>(d.m_attributeNames.size()));
    for (const std::string& name : d.m_attributeNames) {
        Xml::WriteTextString(AddChild(attributes, "Attribute"), name.c_str());
    }
}

// Picks members by tag name, so the order of the children does not matter and unknown tags are
// skipped. A member whose tag is absent keeps its value; if a tag is repeated, the one visited
// last wins.
void ReadDefine(DataSetDescription& d, TiXmlElement* define)
{
    ForEachChildElement(define, nullptr, [&d](TiXmlElement* e) {
        const std::string name = e->ValueStr();
        if (name == "GUID") {
            d.m_guid = Xml::LoadTarvoGUID(e, nullptr);
        } else if (name == "DataForm") {
            d.m_dataForm = Xml::LoadTextString(e, "");
        } else if (name == "DataType") {
            d.m_dataType = Xml::LoadTextString(e, "");
        } else if (name == "DataTypeVesrion") {
            d.m_dataTypeVersion = Xml::LoadTextInt32(e, 0);
        } else if (name == "DataVesrion") {
            d.m_dataVersion = Xml::LoadTextInt32(e, 0);
        }
    });
}

void ReadRange(DataSetDescription& d, TiXmlElement* range)
{
    ForEachChildElement(range, nullptr, [&d](TiXmlElement* e) {
        const std::string name = e->ValueStr();
        if (name == "LonLatRect") {
            d.m_extent = Xml::LoadLonLatRect(e, nullptr);
        } else if (name == "MinAltitude") {
            d.m_minAltitude = Xml::LoadTextDouble(e, 0);
        } else if (name == "MaxAltitude") {
            d.m_maxAltitude = Xml::LoadTextDouble(e, 0);
        } else if (name == "MinLevel") {
            // The text is read as a 32-bit integer and cut to 16 bits, so only 0 to 65535 survives
            // unchanged: 65537 would become 1 and -1 would become 65535.
            d.m_minLevel = static_cast<uint16_t>(Xml::LoadTextInt32(e, 0));
        } else if (name == "MaxLevel") {
            d.m_maxLevel = static_cast<uint16_t>(Xml::LoadTextInt32(e, 0));
        }
    });
}

} // namespace

bool DataSetDescription::WriteDataSetDescription(DataSetDescription& description, const wchar_t* path)
{
    if (path == nullptr) {
        return false;
    }
    TiXmlDocument document;
    BuildDocument(description, document);
    // A save that failed is reported: true would tell the caller a file
    // exists that was never written.
    return document.SaveFile(StringHelper::FromWString(path));
}

unsigned char* DataSetDescription::WriteDataSetDescription(DataSetDescription& description, unsigned int& size)
{
    TiXmlDocument document;
    BuildDocument(description, document);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    size = static_cast<unsigned int>(printer.Size());
    unsigned char* bytes = new unsigned char[size > 0 ? size : 1];
    // CStr points into the printer, which dies with this call, so the text has to be copied out.
    // Only size bytes are taken, without the terminator.
    std::memcpy(bytes, printer.CStr(), size);
    return bytes;
}

bool DataSetDescription::ReadDataSetDescription(DataSetDescription& description, const char* path)
{
    unsigned char* data = nullptr;
    int size = 0;
    // A null path is tested first, so the loader is not called for it. The loader leaves data null
    // or resets it when it fails, which makes the delete[] below harmless.
    if (path == nullptr || TVO_GetDataFromLocal(path, data, size) != 0) {
        delete[] data;
        return false;
    }
    bool read = ReadDataSetDescription(description, data, static_cast<unsigned int>(size));
    // The description keeps no pointer into the buffer, since the overload parses its own string
    // copy; it can go before the result is returned.
    delete[] data;
    return read;
}

bool DataSetDescription::ReadDataSetDescription(DataSetDescription& description, unsigned char* bytes,
                                                unsigned int size)
{
    if (bytes == nullptr) {
        return false;
    }
    // TinyXML reads up to a NUL, and loaded bytes carry none.
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    TiXmlDocument document;
    if (!ParseXmlWithinDepth(document, text)) {
        return false;
    }
    TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != kRootName) {
        return false;
    }
    TiXmlElement* define = root->FirstChildElement("DataDefine");
    TiXmlElement* range = root->FirstChildElement("DataRange");
    TiXmlElement* sheets = root->FirstChildElement("SheetInfo");
    TiXmlElement* attributes = root->FirstChildElement("AttributeInfo");
    if (define != nullptr) {
        ReadDefine(description, define);
    }
    if (range != nullptr) {
        ReadRange(description, range);
    }
    if (sheets != nullptr) {
        ForEachChildElement(sheets, "SheetItem", [&description](TiXmlElement* e) {
            SheetItem sheet;
            sheet.m_minLevel = static_cast<uint16_t>(Xml::LoadTextInt32(e->FirstChildElement("MinLevel"), 0));
            sheet.m_maxLevel = static_cast<uint16_t>(Xml::LoadTextInt32(e->FirstChildElement("MaxLevel"), 0));
            sheet.m_width = Xml::LoadTextInt32(e->FirstChildElement("Width"), 0);
            sheet.m_height = Xml::LoadTextInt32(e->FirstChildElement("Height"), 0);
            description.m_sheets.push_back(sheet);
        });
    }
    if (attributes != nullptr) {
        ForEachChildElement(attributes, "Attribute", [&description](TiXmlElement* e) {
            description.m_attributeNames.push_back(Xml::LoadTextString(e, ""));
        });
    }
    return define != nullptr && range != nullptr && sheets != nullptr && attributes != nullptr;
}

} // namespace tarvo
