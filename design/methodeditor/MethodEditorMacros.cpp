#include "design/methodeditor/MethodEditorMacros.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "app/base/VQzLocalizationManager.h"
#include "platform/tagwork/VXMLDocument.h"

using namespace nexa;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

enum : sLONG {
  kTagSelection = 7,
  kTagCaret = 8,
  kTagCurrentUser = 9,
  kTagSystemUser = 10,
  kTagDate = 11,
  kTagTime = 12,
  kTagMethodName = 15,
  kTagClipboard = 16,
  kAttributeFormat = 17,
  kAttributeIndex = 19,
  kTagMethod = 20,
  kTagEmpty = 27,
};
constexpr sLONG kMacroTagList = 187;

VString AttributeOf(const DOMElement* element, const char16_t* name) {
  return VXMLDocument::ToVString(element->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

// The content of an element as macro text: character data as it is, a nested element as "<",
// its name, its attributes and its content then "/>", a method block whole.
void AppendContent(const DOMNode* parent, VString& out) {
  for (const DOMNode* node = parent->getFirstChild(); node; node = node->getNextSibling()) {
    const auto type = node->getNodeType();
    if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
      out.AppendString(VXMLDocument::ToVString(node->getNodeValue()));
      continue;
    }
    if (type != DOMNode::ELEMENT_NODE) continue;
    const VString name(VXMLDocument::LocalName(node));
    if (name == GetMacroTagName(kTagMethod)) {
      out.AppendUniChar(u'<').AppendString(name).AppendUniChar(u'>');
      AppendContent(node, out);
      out.AppendCString("</").AppendString(name).AppendUniChar(u'>');
      continue;
    }
    out.AppendUniChar(u'<').AppendString(name);
    if (const xercesc::DOMNamedNodeMap* attributes = node->getAttributes()) {
      for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const DOMNode* attribute = attributes->item(i);
        out.AppendUniChar(u' ').AppendString(VXMLDocument::ToVString(attribute->getNodeName()));
        out.AppendCString("=\"").AppendString(VXMLDocument::ToVString(attribute->getNodeValue())).AppendUniChar(u'"');
      }
    }
    AppendContent(node, out);
    out.AppendCString("/>");
  }
}

// CR LF and LF become CR.
VString WithCarriageReturns(const VString& text) {
  VString out;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.GetLength() && text[i + 1] == u'\n') continue;
    out.AppendUniChar(text[i] == u'\n' ? u'\r' : text[i]);
  }
  return out;
}

sLONG EventOfName(const VString& name) {
  static const char* const kEvents[] = {"on_create", "on_save", "on_load", "on_close", "on_tab"};
  for (sLONG i = 0; i < 5; ++i)
    if (name == VString(kEvents[i])) return 1 << i;
  return 0;
}

sLONG Find(const VString& text, const VString& what, sLONG from = 0) {
  const size_t at = text.View().find(what.View(), size_t(std::max<sLONG>(from, 0)));
  return at == std::u16string_view::npos ? -1 : sLONG(at);
}

// Where a tag of that name stands: "<name/>", "<name>" or "<name" with attributes then "/>";
// its length and its text.
bool FindTag(const VString& text, const VString& name, sLONG from, sLONG& outAt, sLONG& outLength,
             VString& outTag) {
  VString open("<");
  open.AppendString(name);
  for (sLONG at = Find(text, open, from); at >= 0; at = Find(text, open, at + 1)) {
    const sLONG after = at + open.GetLength();
    if (after >= text.GetLength()) return false;
    const UniChar next = text[after];
    sLONG end = -1;
    if (next == u'>') {
      end = after + 1;
    } else if (next == u'/' && after + 1 < text.GetLength() && text[after + 1] == u'>') {
      end = after + 2;
    } else if (next == u' ' || next == u'\t' || next == u'\r' || next == u'\n') {
      const sLONG close = Find(text, VString("/>"), after);
      if (close >= 0) end = close + 2;
    }
    if (end < 0) continue;
    outAt = at;
    outLength = end - at;
    outTag = text.GetSubString(at + 1, outLength);
    return true;
  }
  return false;
}

// An attribute's value in a tag: its name, an equals sign and a double quote, up to the next one.
sLONG NumberAttribute(const VString& tag, sLONG item) {
  VString key = GetMacroTagName(item);
  key.AppendCString("=\"");
  const sLONG at = Find(tag, key);
  if (at < 0) return 0;
  const sLONG start = at + key.GetLength();
  const sLONG end = Find(tag, VString("\""), start);
  return tag.GetSubString(start + 1, (end < 0 ? tag.GetLength() : end) - start).GetLong();
}

void ReplaceTags(VString& text, sLONG item, const std::function<VString(const VString& tag)>& with) {
  const VString name = GetMacroTagName(item);
  sLONG at = 0, length = 0;
  VString tag;
  for (sLONG from = 0; FindTag(text, name, from, at, length, tag);) {
    const VString replacement = with(tag);
    text.Replace(replacement, at + 1, length);
    // Searched from the start again, but the clipboard's from after its own text, and after a
    // replacement that holds a tag of its kind (which would come back for ever).
    const bool again = item != kTagClipboard && replacement.View().find(name.View()) == std::u16string_view::npos;
    from = again ? 0 : at + replacement.GetLength();
  }
}

}  // namespace

VString GetMacroTagName(sLONG item) {
  VString name;
  if (const VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager())
    if (texts->LookupIndexedString(kMacroTagList, item, name) && !name.IsEmpty()) return name;
  switch (item) {
    case kTagSelection: return VString("selection");
    case kTagCaret: return VString("caret");
    case kTagCurrentUser: return VString("user_qz");
    case kTagSystemUser: return VString("user_os");
    case kTagDate: return VString("date");
    case kTagTime: return VString("time");
    case kTagMethodName: return VString("method_name");
    case kTagClipboard: return VString("clipboard");
    case kAttributeFormat: return VString("format");
    case kAttributeIndex: return VString("number");
    case kTagMethod: return VString("method");
    case kTagEmpty: return VString("empty");
    case 1: return VString("Macros.xml");
    default: return VString();
  }
}

bool ME_MacroArray::LoadText(const std::string& xml) {
  VXMLDocument document;
  if (!document.Parse(xml.data(), xml.size())) return false;
  const DOMElement* root = document.GetRootElement();
  if (!root || VXMLDocument::LocalName(root) != u"macros") return false;
  for (const DOMNode* node = root->getFirstChild(); node; node = node->getNextSibling()) {
    if (node->getNodeType() != DOMNode::ELEMENT_NODE || VXMLDocument::LocalName(node) != u"macro") continue;
    const auto* element = static_cast<const DOMElement*>(node);
    ME_Macro macro;
    macro.name = AttributeOf(element, u"name");
    const VString version = AttributeOf(element, u"version");
    macro.version = version.IsEmpty() ? 1 : version.GetLong();
    macro.hiddenFromMenu = AttributeOf(element, u"in_menu") == VString("false");
    macro.hiddenFromToolbar = AttributeOf(element, u"in_toolbar") == VString("false");
    const bool typeAhead = AttributeOf(element, u"type_ahead") != VString("false");
    macro.typeAheadText = AttributeOf(element, u"type_ahead_text");
    if (macro.typeAheadText.IsEmpty()) macro.typeAheadText = macro.name;
    macro.eventMask = EventOfName(AttributeOf(element, u"method_event"));
    if (const DOMElement* text = VXMLDocument::FirstChildElement(element, u"text")) {
      VString content;
      AppendContent(text, content);
      macro.text = WithCarriageReturns(content);
    }
    VString selection("<");
    selection.AppendString(GetMacroTagName(kTagSelection));
    macro.usesSelection = Find(macro.text, selection) >= 0;
    macro.hiddenFromTypeAhead = macro.usesSelection || !typeAhead;
    fMacros.push_back(std::move(macro));
  }
  return true;
}

bool ME_MacroArray::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadText(xml);
}

std::vector<const ME_Macro*> ME_MacroArray::GetMenuMacros() const {
  std::vector<const ME_Macro*> shown;
  for (const ME_Macro& macro : fMacros)
    if (!macro.hiddenFromMenu) shown.push_back(&macro);
  return shown;
}

namespace {

void FillTags(VString& text, const MacroContext& context) {
  ReplaceTags(text, kTagSelection, [&](const VString&) { return context.selection; });
  ReplaceTags(text, kTagDate, [&](const VString& tag) {
    return context.date ? context.date(NumberAttribute(tag, kAttributeFormat)) : VString();
  });
  ReplaceTags(text, kTagTime, [&](const VString& tag) {
    return context.time ? context.time(NumberAttribute(tag, kAttributeFormat)) : VString();
  });
  ReplaceTags(text, kTagCurrentUser, [&](const VString&) { return context.currentUser; });
  ReplaceTags(text, kTagSystemUser, [&](const VString&) { return context.systemUser; });
  ReplaceTags(text, kTagMethodName, [&](const VString&) { return context.methodName; });
  ReplaceTags(text, kTagEmpty, [](const VString&) { return VString(); });
  ReplaceTags(text, kTagClipboard, [&](const VString& tag) {
    const sLONG number = NumberAttribute(tag, kAttributeIndex);
    return context.clipboard ? context.clipboard(number > 0 ? number : 0) : VString();
  });
}

}  // namespace

VString ExpandMacro(const ME_Macro& macro, const MacroContext& context, bool* outReplaceAll, bool* outMethodFailed) {
  if (outReplaceAll) *outReplaceAll = false;
  if (outMethodFailed) *outMethodFailed = false;
  VString text = macro.text;
  const VString name = GetMacroTagName(kTagMethod);
  VString open("<"), close("</");
  open.AppendString(name).AppendUniChar(u'>');
  close.AppendString(name).AppendUniChar(u'>');
  // The block is found in the macro's own text: a selection or clipboard text (another
  // program's) filled in never becomes code that runs.
  const sLONG start = context.runMethod ? Find(text, open) : -1;
  const sLONG end = start < 0 ? -1 : Find(text, close, start + open.GetLength());
  // A block without its end tag stays as it is.
  if (end < 0) {
    FillTags(text, context);
    return text;
  }
  const sLONG codeStart = start + open.GetLength();
  const MacroMethodResult result = context.runMethod(text.GetSubString(codeStart + 1, end - codeStart), macro.version);
  if (!result.ran) {
    if (outMethodFailed) *outMethodFailed = true;
    return VString();
  }
  if (result.action == 0) return VString();
  if (outReplaceAll) *outReplaceAll = result.action == 3 || result.action == 4;
  VString out = text.GetSubString(1, start);
  FillTags(out, context);
  VString after = text.GetSubString(end + close.GetLength() + 1, text.GetLength() - end - close.GetLength());
  FillTags(after, context);
  out.AppendString(result.replacement);
  out.AppendString(after);
  return out;
}

std::vector<std::filesystem::path> ListMacroFiles(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Macros v2", error))
      if (entry.is_regular_file(error) && entry.path().extension() == ".xml") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

bool MakeRoomForDefaultMacroFile(const std::filesystem::path& folder, const std::string& fileName) {
  const std::filesystem::path existing = folder / fileName;
  std::error_code error;
  if (!std::filesystem::exists(existing, error)) return true;
  const std::filesystem::path name(fileName);
  const std::string stem = name.stem().string();
  for (int n = 1; n <= 63; ++n) {
    const std::filesystem::path renamed = folder / (stem + "_" + std::to_string(n) + ".xml");
    if (std::filesystem::exists(renamed, error)) continue;
    std::filesystem::rename(existing, renamed, error);
    if (!error) return true;
  }
  return false;
}
