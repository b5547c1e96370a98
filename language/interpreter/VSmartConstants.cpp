#include "language/interpreter/VSmartConstants.h"

#include <fstream>
#include <iterator>
#include <xercesc/dom/DOM.hpp>

#include "platform/fundus/VPlainXMLReader.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VXMLDocument.h"

using namespace nexa;
namespace xc = xercesc;

uint64_t VSmartConstants::MakeKey(sLONG command, sLONG position, sLONG previousGroup,
                                  sLONG previousConstant) {
  return (uint64_t(uint16_t(command)) << 48) | (uint64_t(uint16_t(position)) << 32) |
         (uint64_t(uint16_t(previousGroup)) << 16) | uint64_t(uint16_t(previousConstant));
}

void VSmartConstants::Add(uint64_t key, const VMapConstantContent& content) {
  fMap.emplace(key, content);
}

const VMapConstantContent* VSmartConstants::Find(sLONG command, sLONG position, sLONG previousGroup,
                                                 sLONG previousConstant) const {
  auto it = fMap.find(MakeKey(command, position, previousGroup, previousConstant));
  if (it == fMap.end()) it = fMap.find(MakeKey(command, position, 0, 0));
  return it == fMap.end() ? nullptr : &it->second;
}

namespace {

// The elements of a document the XML library read, as the plain reader gives them (only the
// names and attributes are walked).
void SmartConstantsElementOfDOM(const xc::DOMElement* element, VPlainXMLElement& out) {
  out.name = element->getTagName();
  if (const xc::DOMNamedNodeMap* attributes = element->getAttributes())
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
      out.attributes.emplace_back(attributes->item(i)->getNodeName(), attributes->item(i)->getNodeValue());
  struct Children {
    static void Add(const xc::DOMNode* parent, VPlainXMLElement& out) {
      for (const xc::DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() == xc::DOMNode::ELEMENT_NODE)
          SmartConstantsElementOfDOM(static_cast<const xc::DOMElement*>(n), out.children.emplace_back());
        else
          Add(n, out);
      }
    }
  };
  Children::Add(element, out);
}

const std::u16string* SmartConstantsAttribute(const VPlainXMLElement& element, std::u16string_view name) {
  for (const auto& [each, value] : element.attributes)
    if (each == name) return &value;
  return nullptr;
}

bool GetLongAttribute(const VPlainXMLElement& element, std::u16string_view name, sLONG& out) {
  const std::u16string* value = SmartConstantsAttribute(element, name);
  if (!value) return false;
  out = VString(std::u16string_view(*value)).GetLong();
  return true;
}

struct Walker {
  VSmartConstants& constants;

  void Walk(const VPlainXMLElement& element, sLONG command, VMapConstantContent* content) {
    const std::u16string_view name(element.name);
    const bool hasAttributes = !element.attributes.empty();
    if (name == u"command" && hasAttributes) {
      GetLongAttribute(element, u"topic", command);
      WalkChildren(element, command, content);
    } else if (name == u"param" && hasAttributes) {
      sLONG position = -1, previousGroup = 0, previousConstant = 0;
      GetLongAttribute(element, u"position", position);
      if (GetLongAttribute(element, u"previoustheme", previousGroup) &&
          !GetLongAttribute(element, u"previousconstant", previousConstant))
        previousGroup = 0;
      VMapConstantContent made;
      const std::u16string* type = SmartConstantsAttribute(element, u"type");
      if (type && *type == u"table") {
        made.fTable = true;
      } else {
        GetLongAttribute(element, u"theme", made.fGroup);
      }
      WalkChildren(element, command, &made);
      if (command != 0 && position != -1)
        constants.Add(VSmartConstants::MakeKey(command, position, previousGroup, previousConstant),
                      made);
    } else if (name == u"item" && hasAttributes && content) {
      sLONG group = 0, constant = 0;
      GetLongAttribute(element, u"theme", group);
      GetLongAttribute(element, u"constant", constant);
      content->fItems.emplace_back(group, constant);
      WalkChildren(element, command, content);
    } else {
      WalkChildren(element, command, content);
    }
  }

  void WalkChildren(const VPlainXMLElement& element, sLONG command, VMapConstantContent* content) {
    for (const VPlainXMLElement& child : element.children) Walk(child, command, content);
  }
};

}  // namespace

std::unique_ptr<VSmartConstants> NewSmartConstantsFromData(const std::string& data) {
  // The shipped file is plain XML, read without starting the XML library at every start.
  VPlainXMLElement root;
  if (!ReadPlainXML(std::string_view(data), VValueBag::kMaxDepth, root)) {
    VXMLDocument document;
    if (!document.Parse(data.data(), data.size())) return nullptr;
    root = VPlainXMLElement();
    SmartConstantsElementOfDOM(document.GetRootElement(), root);
  }
  auto constants = std::make_unique<VSmartConstants>();
  Walker{*constants}.Walk(root, 0, nullptr);
  return constants;
}

std::unique_ptr<VSmartConstants> NewSmartConstantsFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return NewSmartConstantsFromData(data);
}
