#include "xml/XMLQzDOMWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace {

// Thrown when the node holds something this writer does not lay out as the library does.
struct DOMWriterGivesUp {};

bool DOMWriterIsEmpty(const XMLCh* text) { return !text || !*text; }

bool DOMWriterIsSpace(XMLCh c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

// UTF-8 straight into the caller's string, grown ahead of the writing and cut to size at the end.
class DOMWriterUTF8Sink {
 public:
  explicit DOMWriterUTF8Sink(std::string& out, bool names = false)
      : fOut(out), fUsed(out.size()), fNames(names ? kNameEntries : 0) {}
  ~DOMWriterUTF8Sink() { fOut.resize(fUsed); }
  DOMWriterUTF8Sink(const DOMWriterUTF8Sink&) = delete;
  DOMWriterUTF8Sink& operator=(const DOMWriterUTF8Sink&) = delete;

  void Ascii(const char* text, size_t count) {
    char* at = Room(count);
    // Most pieces are a few bytes of markup: a call to memcpy costs more than copying them.
    if (count <= 16) {
      for (size_t i = 0; i < count; ++i) at[i] = text[i];
    } else {
      std::memcpy(at, text, count);
    }
    fUsed += count;
  }

  // A name as its UTF-8 bytes, remembered by its address: the library keeps one copy of each
  // element and attribute name per document, so the few names of a document convert once.
  void Name(const XMLCh* name) {
    if (fNames.empty()) return Units(name, XMLString::stringLen(name));
    NameEntry& entry = fNames[(reinterpret_cast<uintptr_t>(name) >> 3) % kNameEntries];
    if (entry.name != name) {
      std::string bytes;
      {
        DOMWriterUTF8Sink converter(bytes);
        converter.Units(name, XMLString::stringLen(name));
      }
      entry.name = name;
      entry.bytes = std::move(bytes);
    }
    Ascii(entry.bytes.data(), entry.bytes.size());
  }

  void Units(const XMLCh* text, size_t count) {
    // A unit takes at most three bytes (a surrogate pair four for its two units).
    char* start = Room(count * 3);
    char* at = start;
    for (size_t i = 0; i < count; ++i) {
      uint32_t c = text[i];
      if (c < 0x80) {
        *at++ = char(c);
      } else if (c < 0x800) {
        *at++ = char(0xC0 | (c >> 6));
        *at++ = char(0x80 | (c & 0x3F));
      } else if (c < 0xD800 || c > 0xDFFF) {
        *at++ = char(0xE0 | (c >> 12));
        *at++ = char(0x80 | ((c >> 6) & 0x3F));
        *at++ = char(0x80 | (c & 0x3F));
      } else {
        if (c > 0xDBFF || i + 1 >= count || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) throw DOMWriterGivesUp();
        c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
        ++i;
        *at++ = char(0xF0 | (c >> 18));
        *at++ = char(0x80 | ((c >> 12) & 0x3F));
        *at++ = char(0x80 | ((c >> 6) & 0x3F));
        *at++ = char(0x80 | (c & 0x3F));
      }
    }
    fUsed += size_t(at - start);
  }

 private:
  char* Room(size_t count) {
    if (fUsed + count > fOut.size()) fOut.resize(std::max(fOut.size() * 2, fUsed + count + 4096));
    return &fOut[fUsed];
  }

  static constexpr size_t kNameEntries = 64;
  struct NameEntry {
    const XMLCh* name = nullptr;
    std::string bytes;
  };

  std::string& fOut;
  size_t fUsed;
  std::vector<NameEntry> fNames;
};

class DOMWriterUTF16Sink {
 public:
  explicit DOMWriterUTF16Sink(std::u16string& out) : fOut(out) {}
  void Ascii(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) fOut.push_back(char16_t(static_cast<unsigned char>(text[i])));
  }
  void Units(const XMLCh* text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      XMLCh c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 >= count || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) throw DOMWriterGivesUp();
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        throw DOMWriterGivesUp();
      }
    }
    fOut.append(reinterpret_cast<const char16_t*>(text), count);
  }
  void Name(const XMLCh* name) { Units(name, XMLString::stringLen(name)); }

 private:
  std::u16string& fOut;
};

// A namespace prefix bound by an element being written; the library keeps one table per element
// that declares something, looked up from the innermost.
struct DOMWriterBinding {
  const XMLCh* prefix;
  const XMLCh* uri;  // may be null: then the prefix counts as present but unbound
};

template <class Sink>
class DOMWriterPass {
 public:
  DOMWriterPass(Sink& sink, bool pretty) : fSink(sink), fPretty(pretty) {}

  void WriteDocument(const DOMDocument* document, const XMLCh* encoding) {
    const XMLCh* version = document->getXmlVersion();
    if (!DOMWriterIsEmpty(version) && !XMLString::equals(version, XMLUni::fgVersion1_0)) throw DOMWriterGivesUp();
    Text("<?xml version=\"1.0\" encoding=\"");
    Attribute(encoding);
    if (document->getXmlStandalone())
      Text("\" standalone=\"yes\" ?>");
    else
      Text("\" standalone=\"no\" ?>");
    for (const DOMNode* child = document->getFirstChild(); child; child = child->getNextSibling()) WriteTree(child, 0);
    NewLine();
  }

  // A node and what it holds, without recursion however deep the elements nest.
  void WriteTree(const DOMNode* top, unsigned topLevel) {
    const DOMNode* node = top;
    unsigned level = topLevel;
    while (true) {
      if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
        if (StartElement(static_cast<const DOMElement*>(node), level)) {
          node = node->getFirstChild();
          ++level;
          continue;
        }
      } else {
        WriteLeaf(node, level);
      }
      // Up to the next node to write.
      while (true) {
        if (node == top) return;
        if (const DOMNode* next = node->getNextSibling()) {
          node = next;
          break;
        }
        --level;
        node = fOpen.back().element;
        EndElement(level);
        if (node == top) return;
      }
    }
  }

 private:
  struct OpenElement {
    const DOMNode* element;
    int line;
    size_t bindings;  // where its table starts
    bool hasTable;
  };

  template <size_t N>
  void Text(const char (&text)[N]) {
    fSink.Ascii(text, N - 1);
  }

  void NewLine() {
    if (!fPretty) return;
    ++fLine;
    fSink.Ascii("\n", 1);
  }

  void Indent(unsigned level) {
    if (!fPretty) return;
    if (fLastWhiteSpace) {
      unsigned written = fLastWhiteSpace / 2;
      fLastWhiteSpace = 0;
      level = written < level ? level - written : 0;
    }
    static const char kSpaces[] = "                                                                ";
    for (size_t left = size_t(level) * 2; left > 0;) {
      size_t count = std::min(left, sizeof kSpaces - 1);
      fSink.Ascii(kSpaces, count);
      left -= count;
    }
  }

  // The line breaks before a start tag: none when a text just ended with one.
  void BreakBeforeTag(unsigned level) {
    if (!fLineFeedWritten) {
      if (level == 1) NewLine();
      NewLine();
    } else {
      fLineFeedWritten = false;
    }
    Indent(level);
  }

  // Before a comment or a processing instruction, whatever the text before ended with.
  void BreakBeforeMarkup(unsigned level) {
    if (level == 1) NewLine();
    NewLine();
    Indent(level);
  }

  // Characters the library escapes or refuses differently from the plain rules below.
  static void CheckCharacter(XMLCh c) {
    if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c >= 0xFFFE)
      throw DOMWriterGivesUp();
  }

  void Name(const XMLCh* name) {
    if (name) fSink.Name(name);
  }

  // The escapes of the characters below '@' (every one that is escaped is): none where empty.
  struct EscapeTable {
    std::string_view escapes[0x40];
  };

  static constexpr EscapeTable MakeEscapeTable(bool attribute) {
    EscapeTable table{};
    table.escapes[chAmpersand] = "&amp;";
    table.escapes[chOpenAngle] = "&lt;";
    table.escapes[chCR] = "&#xD;";
    if (attribute) {
      table.escapes[chDoubleQuote] = "&quot;";
      table.escapes[chHTab] = "&#x9;";
      table.escapes[chLF] = "&#xA;";
    } else {
      table.escapes[chCloseAngle] = "&gt;";
    }
    return table;
  }

  // The text with the characters the table names replaced by their escapes; the others checked.
  void Escaped(const XMLCh* text, const EscapeTable& table) {
    if (!text) return;
    const XMLCh* run = text;
    const XMLCh* at = text;
    for (;; ++at) {
      const XMLCh c = *at;
      if (c >= 0x40) {
        if (c >= 0x7F) CheckCharacter(c);
        continue;
      }
      if (c == 0) break;
      const std::string_view escape = table.escapes[c];
      if (escape.empty()) {
        CheckCharacter(c);
        continue;
      }
      if (at > run) fSink.Units(run, size_t(at - run));
      fSink.Ascii(escape.data(), escape.size());
      run = at + 1;
    }
    if (at > run) fSink.Units(run, size_t(at - run));
  }

  // Text content: & < > and carriage returns escaped.
  void Content(const XMLCh* text) {
    static constexpr EscapeTable kContent = MakeEscapeTable(false);
    Escaped(text, kContent);
  }

  // Attribute values: & < " and the three blanks other than space escaped.
  void Attribute(const XMLCh* text) {
    static constexpr EscapeTable kAttribute = MakeEscapeTable(true);
    Escaped(text, kAttribute);
  }

  // Written as they are, once checked.
  void Verbatim(const XMLCh* text) {
    if (!text) return;
    size_t length = XMLString::stringLen(text);
    for (size_t i = 0; i < length; ++i) CheckCharacter(text[i]);
    fSink.Units(text, length);
  }

  // The innermost binding of the prefix that has a namespace.
  const XMLCh* BoundURI(const XMLCh* prefix) const {
    for (size_t i = fBindings.size(); i-- > 0;)
      if (fBindings[i].uri && XMLString::equals(fBindings[i].prefix, prefix)) return fBindings[i].uri;
    return nullptr;
  }

  // Whether the innermost binding of the prefix is that namespace.
  bool BoundTo(const XMLCh* prefix, const XMLCh* uri) const {
    const XMLCh* bound = BoundURI(prefix);
    return bound && uri && XMLString::equals(bound, uri);
  }

  bool InTable(size_t start, const XMLCh* prefix) const {
    for (size_t i = start; i < fBindings.size(); ++i)
      if (XMLString::equals(fBindings[i].prefix, prefix)) return true;
    return false;
  }

  void Bind(size_t start, const XMLCh* prefix, const XMLCh* uri) {
    for (size_t i = start; i < fBindings.size(); ++i) {
      if (XMLString::equals(fBindings[i].prefix, prefix)) {
        fBindings[i].uri = uri;
        return;
      }
    }
    fBindings.push_back(DOMWriterBinding{prefix, uri});
  }

  void Declaration(const XMLCh* prefix, const XMLCh* uri) {
    Text(" xmlns");
    if (!DOMWriterIsEmpty(prefix)) {
      Text(":");
      Name(prefix);
    }
    Text("=\"");
    Attribute(uri);
    Text("\"");
  }

  // The start tag; true when children follow (the element is then open).
  bool StartElement(const DOMElement* element, unsigned level) {
    if (fPretty) BreakBeforeTag(level);
    OpenElement open{element, fLine, fBindings.size(), false};
    const XMLCh* name = element->getNodeName();
    Text("<");
    Name(name);

    // The element's own namespace, declared here unless an enclosing element bound it.
    const XMLCh* prefix = element->getPrefix();
    const XMLCh* uri = element->getNamespaceURI();
    if (!DOMWriterIsEmpty(uri) || (DOMWriterIsEmpty(prefix) && BoundURI(XMLUni::fgZeroLenString))) {
      if (DOMWriterIsEmpty(prefix)) prefix = XMLUni::fgZeroLenString;
      if (!BoundTo(prefix, uri)) {
        open.hasTable = true;
        Bind(open.bindings, prefix, uri);
        Declaration(prefix, uri);
      }
    }

    DOMNamedNodeMap* attributes = element->getAttributes();
    XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      auto* attribute = static_cast<const DOMAttr*>(attributes->item(i));
      if (!attribute->getSpecified()) throw DOMWriterGivesUp();
      const XMLCh* ns = attribute->getNamespaceURI();
      if (ns) {
        if (XMLString::equals(ns, XMLUni::fgXMLNSURIName)) {
          open.hasTable = true;
          const XMLCh* declared = XMLString::equals(attribute->getNodeName(), XMLUni::fgXMLNSString) ? XMLUni::fgZeroLenString
                                                                                                 : attribute->getLocalName();
          if (InTable(open.bindings, declared)) continue;
          Bind(open.bindings, attribute->getLocalName(), attribute->getNodeValue());
        } else if (!XMLString::equals(ns, XMLUni::fgXMLURIName)) {
          const XMLCh* attributePrefix = attribute->getPrefix();
          if (!DOMWriterIsEmpty(attributePrefix) && !BoundTo(attributePrefix, ns)) {
            open.hasTable = true;
            Bind(open.bindings, attributePrefix, ns);
            Declaration(attributePrefix, ns);
          }
        }
      }
      Text(" ");
      Name(attribute->getNodeName());
      Text("=\"");
      Attribute(AttributeValue(attribute));
      Text("\"");
    }

    if (!element->getFirstChild()) {
      Text("/>");
      if (fBindings.size() != open.bindings) fBindings.resize(open.bindings);
      return false;
    }
    Text(">");
    fOpen.push_back(open);
    return true;
  }

  void EndElement(unsigned level) {
    OpenElement open = fOpen.back();
    fOpen.pop_back();
    if (open.line != fLine) {
      if (!fLineFeedWritten)
        NewLine();
      else
        fLineFeedWritten = false;
      if (level == 0) NewLine();
      Indent(level);
    }
    Text("</");
    Name(open.element->getNodeName());
    Text(">");
    if (fBindings.size() != open.bindings) fBindings.resize(open.bindings);
  }

  // The value as the attribute's one text child holds it, without the library's checked cast
  // of that child on every read.
  static const XMLCh* AttributeValue(const DOMAttr* attribute) {
    const DOMNode* first = attribute->getFirstChild();
    if (!first) return XMLUni::fgZeroLenString;
    if (!first->getNextSibling() && first->getNodeType() == DOMNode::TEXT_NODE) return first->getNodeValue();
    return attribute->getNodeValue();
  }

  static bool ParentHasElementChild(const DOMNode* node) {
    const DOMNode* parent = node->getParentNode();
    if (!parent) return false;
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
      if (child->getNodeType() == DOMNode::ELEMENT_NODE) return true;
    return false;
  }

  void WriteLeaf(const DOMNode* node, unsigned level) {
    switch (node->getNodeType()) {
      case DOMNode::TEXT_NODE: {
        const XMLCh* value = node->getNodeValue();
        if (fPretty) {
          fLineFeedWritten = false;
          fLastWhiteSpace = 0;
          const XMLCh* end = value ? value : XMLUni::fgZeroLenString;
          while (*end && DOMWriterIsSpace(*end)) ++end;
          if (!*end) {
            const size_t length = size_t(end - (value ? value : XMLUni::fgZeroLenString));
            // The line break the text already holds stands for the one before the next tag,
            // and the blanks after it for part of its indentation.
            for (XMLCh mark : {XMLCh(chLF), XMLCh(chCR)}) {
              size_t at = length;
              while (at > 0 && value[at - 1] != mark) --at;
              if (at > 0) {
                fLineFeedWritten = true;
                fLastWhiteSpace = unsigned(length - (at - 1));
                break;
              }
            }
          }
        }
        Content(value);
        break;
      }
      case DOMNode::CDATA_SECTION_NODE: {
        const XMLCh* value = node->getNodeValue();
        static const XMLCh kEnd[] = {chCloseSquare, chCloseSquare, chCloseAngle, chNull};
        if (value && XMLString::patternMatch(value, kEnd) >= 0) throw DOMWriterGivesUp();
        Text("<![CDATA[");
        Verbatim(value);
        Text("]]>");
        break;
      }
      case DOMNode::COMMENT_NODE: {
        const XMLCh* value = node->getNodeValue();
        if (fPretty && (level == 0 || ParentHasElementChild(node))) BreakBeforeMarkup(level);
        Text("<!--");
        Verbatim(value);
        Text("-->");
        break;
      }
      case DOMNode::PROCESSING_INSTRUCTION_NODE: {
        auto* instruction = static_cast<const DOMProcessingInstruction*>(node);
        if (fPretty) BreakBeforeMarkup(level);
        Text("<?");
        Name(instruction->getTarget());
        const XMLCh* data = instruction->getData();
        if (!DOMWriterIsEmpty(data)) {
          Text(" ");
          Verbatim(data);
        }
        Text("?>");
        break;
      }
      default: throw DOMWriterGivesUp();
    }
  }

  Sink& fSink;
  bool fPretty;
  int fLine = 0;
  bool fLineFeedWritten = false;
  unsigned fLastWhiteSpace = 0;
  std::vector<OpenElement> fOpen;
  std::vector<DOMWriterBinding> fBindings;
};

enum class DOMWriterEncoding { kOther, kUTF8, kUTF16 };

DOMWriterEncoding DOMWriterEncodingOf(const nexa::VString& name) {
  if (name.EqualToString(nexa::VString("UTF-8"), false)) return DOMWriterEncoding::kUTF8;
  if (name.EqualToString(nexa::VString("UTF-16"), false)) return DOMWriterEncoding::kUTF16;
  return DOMWriterEncoding::kOther;
}

template <class Sink>
void DOMWriterRun(Sink& sink, const DOMNode* node, bool indentation, const XMLCh* encoding) {
  DOMWriterPass<Sink> pass(sink, indentation);
  if (node->getNodeType() == DOMNode::DOCUMENT_NODE)
    pass.WriteDocument(static_cast<const DOMDocument*>(node), encoding);
  else
    pass.WriteTree(node, 0);
}

}  // namespace

bool XMLQzDOMWriter::WriteBytes(const DOMNode* node, bool indentation, const nexa::VString& encoding, std::string& out) {
  if (!node) return false;
  DOMWriterEncoding kind = DOMWriterEncodingOf(encoding);
  if (kind == DOMWriterEncoding::kOther) return false;
  const XMLCh* name = reinterpret_cast<const XMLCh*>(encoding.GetCPointer());
  bool document = node->getNodeType() == DOMNode::DOCUMENT_NODE;
  size_t start = out.size();
  try {
    if (kind == DOMWriterEncoding::kUTF8) {
      if (document) out.append("\xEF\xBB\xBF");
      DOMWriterUTF8Sink sink(out, true);
      DOMWriterRun(sink, node, indentation, name);
    } else {
      std::u16string text;
      if (document) text.push_back(u'\xFEFF');
      DOMWriterUTF16Sink sink(text);
      DOMWriterRun(sink, node, indentation, name);
      // Little-endian, as the library writes plain "UTF-16" here.
      out.reserve(out.size() + 2 * text.size());
      for (char16_t unit : text) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
      }
    }
    return true;
  } catch (const DOMWriterGivesUp&) {
    out.resize(start);
    return false;
  }
}

bool XMLQzDOMWriter::WriteText(const DOMNode* node, bool indentation, std::u16string& out) {
  if (!node) return false;
  size_t start = out.size();
  try {
    DOMWriterUTF16Sink sink(out);
    DOMWriterRun(sink, node, indentation, XMLUni::fgUTF16EncodingString);
    return true;
  } catch (const DOMWriterGivesUp&) {
    out.resize(start);
    return false;
  }
}
