#include "xml/VXmlPrefs.h"

#include <string>

#include <xercesc/util/XMLChar.hpp>

#include "xml/XMLStrings.h"
#include "xml/XMLTree.h"

using nexa::VString;
using namespace xercesc;

namespace {

struct Segment {
  VString name;
  std::string bytes;
  nexa::sLONG index = 0;  // 0: any (find-all) or the first
};

bool SplitPath(const VString& text, std::vector<Segment>& out) {
  std::u16string_view view = text.View();
  size_t start = (!view.empty() && view[0] == u'/') ? 1 : 0;
  while (true) {
    size_t end = view.find(u'/', start);
    std::u16string_view part = view.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    Segment segment;
    size_t open = part.find(u'[');
    if (open != std::u16string_view::npos) {
      size_t close = part.find(u']', open);
      if (close == std::u16string_view::npos) return false;
      std::string digits;
      for (char16_t c : part.substr(open + 1, close - open - 1)) {
        if (c < u'0' || c > u'9' || digits.size() > 9) return false;
        digits.push_back(char(c));
      }
      if (digits.empty() || std::stol(digits) <= 0) return false;
      segment.index = nexa::sLONG(std::stol(digits));
      part = part.substr(0, open);
    }
    segment.name = VString(part);
    if (!VXmlPrefs::IsValidXMLName(segment.name)) return false;
    segment.bytes = segment.name.ToUTF8();
    out.push_back(segment);
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

bool HasName(const xmlNode* element, const std::string& name) { return XMLTree::QualifiedName(element) == name; }

// The n-th child element of that name (n from 1), or null.
xmlNode* NthChild(xmlNode* parent, const std::string& name, nexa::sLONG n, nexa::sLONG* found) {
  nexa::sLONG count = 0;
  for (xmlNode* child = XMLTree::FirstElementChild(parent); child; child = XMLTree::NextElementSibling(child)) {
    if (HasName(child, name) && ++count == n) return child;
  }
  if (found) *found = count;
  return nullptr;
}

// "[n]" with creation appends the elements up to the n-th: a path's index never makes more
// than this many at once, however large the number a method or a document gives.
constexpr nexa::sLONG kMaxElementsCreated = 10000;

xmlNode* AppendElement(xmlNode* parent, const std::string& name) {
  xmlNode* element = xmlNewDocNode(parent->doc, nullptr, XMLTree::Bytes(name), nullptr);
  XMLTree::InsertChild(parent, element, nullptr);
  return element;
}

}  // namespace

bool VXmlPrefs::IsValidXMLName(const VString& name) {
  return !name.IsEmpty() && XMLChar1_0::isValidName(XMLText(name), XMLSize_t(name.GetLength()));
}

VXmlPrefs::PathCheck VXmlPrefs::CheckElementPath(const VString& text) {
  PathCheck check;
  std::u16string_view view = text.View();
  if (view.find(u'/') == std::u16string_view::npos && view.find(u'[') == std::u16string_view::npos) {
    check.valid = true;
    return check;
  }
  check.isPath = true;
  std::vector<Segment> segments;
  check.valid = SplitPath(text, segments);
  return check;
}

xmlNode* VXmlPrefs::FindElementByPath(xmlNode* from, const VString& path, bool create, bool createLast) {
  std::vector<Segment> segments;
  if (!from || !SplitPath(path, segments)) return nullptr;
  xmlNode* current = from;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    nexa::sLONG wanted = segment.index > 0 ? segment.index : 1;
    nexa::sLONG existing = 0;
    xmlNode* next = NthChild(current, segment.bytes, wanted, &existing);
    if (createLast && i + 1 == segments.size()) {
      // Always a new element, and as many more as reaching the n-th needs.
      if (next) existing = wanted - 1;
      if (wanted - existing > kMaxElementsCreated) return nullptr;
      xmlNode* made = nullptr;
      for (nexa::sLONG k = existing; k < wanted || !made; ++k) made = AppendElement(current, segment.bytes);
      return made;
    }
    if (!next) {
      if (!create || wanted - existing > kMaxElementsCreated) return nullptr;
      for (nexa::sLONG k = existing; k < wanted; ++k) next = AppendElement(current, segment.bytes);
    }
    current = next;
  }
  return current;
}

std::vector<xmlNode*> VXmlPrefs::FindAllElementsByPath(xmlNode* from, const VString& path) {
  std::vector<Segment> segments;
  std::vector<xmlNode*> level;
  if (!from || !SplitPath(path, segments)) return level;
  level.push_back(from);
  for (const Segment& segment : segments) {
    std::vector<xmlNode*> next;
    for (xmlNode* parent : level) {
      nexa::sLONG count = 0;
      for (xmlNode* child = XMLTree::FirstElementChild(parent); child; child = XMLTree::NextElementSibling(child)) {
        if (!HasName(child, segment.bytes)) continue;
        ++count;
        if (segment.index == 0 || segment.index == count) next.push_back(child);
      }
    }
    level.swap(next);
  }
  return level;
}
