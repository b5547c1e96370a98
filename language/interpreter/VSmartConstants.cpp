#include "language/interpreter/VSmartConstants.h"

#include <fstream>
#include <iterator>
#include <xercesc/dom/DOM.hpp>

#include "platform/fundus/VString.h"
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

bool GetLongAttribute(const xc::DOMElement* element, const char16_t* name, sLONG& out) {
  const xc::DOMAttr* attribute = element->getAttributeNode(name);
  if (!attribute) return false;
  out = VString(std::u16string_view(attribute->getValue())).GetLong();
  return true;
}

struct Walker {
  VSmartConstants& constants;

  void Walk(const xc::DOMNode* node, sLONG command, VMapConstantContent* content) {
    if (node->getNodeType() != xc::DOMNode::ELEMENT_NODE) {
      WalkChildren(node, command, content);
      return;
    }
    const auto* element = static_cast<const xc::DOMElement*>(node);
    const std::u16string_view name(element->getTagName());
    const bool hasAttributes = element->getAttributes() && element->getAttributes()->getLength();
    if (name == u"command" && hasAttributes) {
      GetLongAttribute(element, u"topic", command);
      WalkChildren(node, command, content);
    } else if (name == u"param" && hasAttributes) {
      sLONG position = -1, previousGroup = 0, previousConstant = 0;
      GetLongAttribute(element, u"position", position);
      if (GetLongAttribute(element, u"previoustheme", previousGroup) &&
          !GetLongAttribute(element, u"previousconstant", previousConstant))
        previousGroup = 0;
      VMapConstantContent made;
      if (std::u16string_view(element->getAttribute(u"type")) == u"table") {
        made.fTable = true;
      } else {
        GetLongAttribute(element, u"theme", made.fGroup);
      }
      WalkChildren(node, command, &made);
      if (command != 0 && position != -1)
        constants.Add(VSmartConstants::MakeKey(command, position, previousGroup, previousConstant),
                      made);
    } else if (name == u"item" && hasAttributes && content) {
      sLONG group = 0, constant = 0;
      GetLongAttribute(element, u"theme", group);
      GetLongAttribute(element, u"constant", constant);
      content->fItems.emplace_back(group, constant);
      WalkChildren(node, command, content);
    } else {
      WalkChildren(node, command, content);
    }
  }

  void WalkChildren(const xc::DOMNode* node, sLONG command, VMapConstantContent* content) {
    for (const xc::DOMNode* n = node->getFirstChild(); n; n = n->getNextSibling())
      Walk(n, command, content);
  }
};

}  // namespace

std::unique_ptr<VSmartConstants> NewSmartConstantsFromData(const std::string& data) {
  VXMLDocument document;
  if (!document.Parse(data.data(), data.size())) return nullptr;
  auto constants = std::make_unique<VSmartConstants>();
  Walker{*constants}.Walk(document.GetRootElement(), 0, nullptr);
  return constants;
}

std::unique_ptr<VSmartConstants> NewSmartConstantsFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return NewSmartConstantsFromData(data);
}
