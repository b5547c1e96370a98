#include "design/deploy/BuildPlist.h"

#include <filesystem>

#include <xercesc/dom/DOM.hpp>

#include "platform/fundus/VFile.h"

using namespace nexa;
using namespace xercesc;

namespace {

VString BuildPlistText(const XMLCh* text) {
  return text ? VString(reinterpret_cast<const UniChar*>(text)) : VString();
}

bool BuildPlistNamed(const DOMNode* node, const char* name) {
  return node && node->getNodeType() == DOMNode::ELEMENT_NODE &&
         BuildPlistText(node->getNodeName()).EqualToStringRaw(VString(name));
}

VString BuildPlistFirstChildValue(const DOMNode* element) {
  const DOMNode* first = element->getFirstChild();
  return first ? BuildPlistText(first->getNodeValue()) : VString();
}

}  // namespace

void FindPlistEntry(VXmlPrefs& document, const VString& key, DOMElement*& outKey, DOMElement*& outValue,
                    DOMElement*& outFirstDict) {
  outKey = outValue = outFirstDict = nullptr;
  DOMDocument* dom = document.GetDocument();
  DOMElement* root = dom ? dom->getDocumentElement() : nullptr;
  if (!BuildPlistNamed(root, "plist") || !root->hasChildNodes()) return;
  for (DOMNode* dict = root->getFirstChild(); dict; dict = dict->getNextSibling()) {
    if (!BuildPlistNamed(dict, "dict") || !dict->hasChildNodes()) continue;
    if (!outFirstDict) outFirstDict = static_cast<DOMElement*>(dict);
    for (DOMNode* item = dict->getFirstChild(); item; item = item->getNextSibling()) {
      if (BuildPlistNamed(item, "key") && item->hasChildNodes()) {
        if (BuildPlistFirstChildValue(item).EqualToStringRaw(key)) outKey = static_cast<DOMElement*>(item);
      } else if (BuildPlistNamed(item, "string") && outKey) {
        outValue = static_cast<DOMElement*>(item);
        break;
      }
    }
  }
}

bool GetPlistString(VXmlPrefs& document, const VString& key, VString& outText) {
  DOMElement *keyElement, *value, *dict;
  FindPlistEntry(document, key, keyElement, value, dict);
  if (!keyElement || !value) return false;
  outText = BuildPlistFirstChildValue(value);
  return true;
}

bool GetPlistLong(VXmlPrefs& document, const VString& key, sLONG& outValue) {
  VString text;
  if (!GetPlistString(document, key, text)) return false;
  outValue = text.GetLong();
  return true;
}

bool GetPlistBoolean(VXmlPrefs& document, const VString& key, bool& outValue) {
  VString text;
  if (!GetPlistString(document, key, text)) return false;
  // The toolbox's own reading takes only numbers, so the "true" its writer gives would read false.
  if (text.EqualToString(VString("true"), false) || text.EqualToString(VString("yes"), false))
    outValue = true;
  else if (text.EqualToString(VString("false"), false) || text.EqualToString(VString("no"), false))
    outValue = false;
  else
    outValue = text.GetBoolean();
  return true;
}

void SetPlistString(VXmlPrefs& document, const VString& key, const VString& text) {
  DOMElement *keyElement, *value, *dict;
  FindPlistEntry(document, key, keyElement, value, dict);
  const XMLCh* textChars = reinterpret_cast<const XMLCh*>(text.GetCPointer());
  // The reading takes the first "string" after the key, past other keys; writing there would
  // overwrite the next key's value when this key's own is not a string.
  if (keyElement && value && keyElement->getNextElementSibling() != value) value = nullptr;
  if (keyElement && value) {
    DOMText* node = document.GetDocument()->createTextNode(textChars);
    if (DOMNode* first = value->getFirstChild())
      value->replaceChild(node, first)->release();
    else
      value->appendChild(node);
    return;
  }
  if (!dict) {
    document.SetString(VString("/plist/dict"), VString());
    FindPlistEntry(document, key, keyElement, value, dict);
    // An empty text leaves the new dict without children; it is the only one under the root.
    if (!dict && document.GetDocument()) {
      DOMElement* root = document.GetDocument()->getDocumentElement();
      for (DOMNode* child = root ? root->getFirstChild() : nullptr; child && !dict; child = child->getNextSibling())
        if (BuildPlistNamed(child, "dict")) dict = static_cast<DOMElement*>(child);
    }
    if (!dict) return;
  }
  DOMDocument* dom = document.GetDocument();
  const VString keyName("key"), stringName("string");
  DOMElement* newKey = dom->createElement(reinterpret_cast<const XMLCh*>(keyName.GetCPointer()));
  newKey->appendChild(dom->createTextNode(reinterpret_cast<const XMLCh*>(key.GetCPointer())));
  DOMElement* newValue = dom->createElement(reinterpret_cast<const XMLCh*>(stringName.GetCPointer()));
  newValue->appendChild(dom->createTextNode(textChars));
  dict->appendChild(newKey);
  dict->appendChild(newValue);
}

void SetPlistLong(VXmlPrefs& document, const VString& key, sLONG value) {
  VString text;
  text.FromLong(value);
  SetPlistString(document, key, text);
}

void SetPlistBoolean(VXmlPrefs& document, const VString& key, bool value) {
  VString text;
  text.FromBoolean(value);
  SetPlistString(document, key, text);
}

std::unique_ptr<VXmlPrefsFile> OpenPlistFile(const VString& path) {
  auto file = std::make_unique<VXmlPrefsFile>(VFilePath(path));
  file->Load(false);
  return file;
}

std::unique_ptr<VXmlPrefsFile> OpenBundleInfoPlist(const VString& folder) {
  std::filesystem::path info = std::filesystem::path(folder.ToUTF8()) / "Contents" / "Info.plist";
  return OpenPlistFile(VString(info.string().c_str()));
}
