#include "design/deploy/BuildPlist.h"

#include <filesystem>
#include <string>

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

bool SetPlistString(VXmlPrefs& document, const VString& key, const VString& text, VString* outProblem) {
  auto refuse = [&](const std::string& why) {
    if (outProblem) *outProblem = VString(("the property-list key \"" + key.ToUTF8() + "\" " + why).c_str());
    return false;
  };
  DOMElement *keyElement, *value, *dict;
  FindPlistEntry(document, key, keyElement, value, dict);
  const XMLCh* textChars = reinterpret_cast<const XMLCh*>(text.GetCPointer());
  if (DOMDocument* dom = document.GetDocument())
    if (DOMElement* root = dom->getDocumentElement(); root && !BuildPlistNamed(root, "plist"))
      return refuse("cannot be set: the document is not a property list");
  if (keyElement && value && keyElement->getNextElementSibling() == value) {
    DOMText* node = document.GetDocument()->createTextNode(textChars);
    if (DOMNode* first = value->getFirstChild())
      value->replaceChild(node, first)->release();
    else
      value->appendChild(node);
    return true;
  }
  // A value of another kind is kept: written over, the next key's string would change instead,
  // and a second entry would not be the one read back.
  if (keyElement)
    if (const DOMElement* own = keyElement->getNextElementSibling(); own && !BuildPlistNamed(own, "key"))
      return refuse("holds " + BuildPlistText(own->getNodeName()).ToUTF8() + ", not a string: it is left as it is");
  DOMElement* madeDict = nullptr;
  if (!dict) {
    if (!document.GetDocument() || !document.GetDocument()->getDocumentElement())
      document.SetString(VString("/plist/dict"), VString());
    DOMDocument* dom = document.GetDocument();
    DOMElement* root = dom ? dom->getDocumentElement() : nullptr;
    // A dict without children under the root is taken, else one is made: the path lookup of the
    // document compares names in any case and would write into another element.
    for (DOMNode* child = root ? root->getFirstChild() : nullptr; child && !dict; child = child->getNextSibling())
      if (BuildPlistNamed(child, "dict")) dict = static_cast<DOMElement*>(child);
    if (!dict && root) {
      const VString dictName("dict");
      dict = madeDict = dom->createElement(reinterpret_cast<const XMLCh*>(dictName.GetCPointer()));
      root->appendChild(dict);
    }
    if (!dict) return refuse("cannot be set: the document has no dict");
  }
  DOMDocument* dom = document.GetDocument();
  const VString keyName("key"), stringName("string");
  DOMElement* newKey = dom->createElement(reinterpret_cast<const XMLCh*>(keyName.GetCPointer()));
  newKey->appendChild(dom->createTextNode(reinterpret_cast<const XMLCh*>(key.GetCPointer())));
  DOMElement* newValue = dom->createElement(reinterpret_cast<const XMLCh*>(stringName.GetCPointer()));
  newValue->appendChild(dom->createTextNode(textChars));
  dict->appendChild(newKey);
  dict->appendChild(newValue);
  // The reader takes the first string after the key, past other keys and into later dicts: where
  // that is not the new entry, the entry is taken back out.
  FindPlistEntry(document, key, keyElement, value, dict);
  if (value == newValue) return true;
  newKey->getParentNode()->removeChild(newKey)->release();
  newValue->getParentNode()->removeChild(newValue)->release();
  if (madeDict) madeDict->getParentNode()->removeChild(madeDict)->release();
  return refuse("cannot be set: another key's string would be read as its value; it is left as it is");
}

bool SetPlistLong(VXmlPrefs& document, const VString& key, sLONG value, VString* outProblem) {
  VString text;
  text.FromLong(value);
  return SetPlistString(document, key, text, outProblem);
}

bool SetPlistBoolean(VXmlPrefs& document, const VString& key, bool value, VString* outProblem) {
  VString text;
  text.FromBoolean(value);
  return SetPlistString(document, key, text, outProblem);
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
