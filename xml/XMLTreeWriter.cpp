#include "xml/XMLTreeWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "xml/XMLTree.h"

namespace {

// Thrown when the node holds something this writer does not lay out as the library does.
struct TreeWriterGivesUp {};

const char kTreeWriterEmpty[] = "";

const char* TreeWriterChars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : nullptr; }
bool TreeWriterIsEmpty(const char* text) { return !text || !*text; }
bool TreeWriterIsSpace(char c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }
bool TreeWriterEqual(const char* a, const char* b) { return std::strcmp(a ? a : kTreeWriterEmpty, b ? b : kTreeWriterEmpty) == 0; }

// UTF-8 straight into the caller's string, grown ahead of the writing and cut to size at the end.
class TreeWriterUTF8Sink {
 public:
  explicit TreeWriterUTF8Sink(std::string& out) : fOut(out), fUsed(out.size()) {}
  ~TreeWriterUTF8Sink() { fOut.resize(fUsed); }
  TreeWriterUTF8Sink(const TreeWriterUTF8Sink&) = delete;
  TreeWriterUTF8Sink& operator=(const TreeWriterUTF8Sink&) = delete;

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
  void Units(const char* text, size_t count) { Ascii(text, count); }

 private:
  char* Room(size_t count) {
    if (fUsed + count > fOut.size()) fOut.resize(std::max(fOut.size() * 2, fUsed + count + 4096));
    return &fOut[fUsed];
  }

  std::string& fOut;
  size_t fUsed;
};

class TreeWriterUTF16Sink {
 public:
  explicit TreeWriterUTF16Sink(std::u16string& out) : fOut(out) {}
  void Ascii(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) fOut.push_back(char16_t(static_cast<unsigned char>(text[i])));
  }
  // UTF-8 as UTF-16 units.
  void Units(const char* text, size_t count) {
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const auto* end = at + count;
    while (at < end) {
      uint32_t c = *at;
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (size_t(end - at) < length || (c >= 0x80 && c < 0xC0)) throw TreeWriterGivesUp();
      if (length == 2) c = ((c & 0x1F) << 6) | (at[1] & 0x3F);
      if (length == 3) c = ((c & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F);
      if (length == 4) c = ((c & 0x07) << 18) | ((at[1] & 0x3F) << 12) | ((at[2] & 0x3F) << 6) | (at[3] & 0x3F);
      at += length;
      if (c >= 0x10000) {
        c -= 0x10000;
        fOut.push_back(char16_t(0xD800 + (c >> 10)));
        fOut.push_back(char16_t(0xDC00 + (c & 0x3FF)));
      } else {
        fOut.push_back(char16_t(c));
      }
    }
  }

 private:
  std::u16string& fOut;
};

// A namespace prefix bound by an element being written; the library keeps one table per element
// that declares something, looked up from the innermost.
struct TreeWriterBinding {
  const char* prefix;
  const char* uri;  // may be null: then the prefix counts as present but unbound
};

constexpr char kTreeWriterXmlns[] = "xmlns";
constexpr char kTreeWriterXmlURI[] = "http://www.w3.org/XML/1998/namespace";

template <class Sink>
class TreeWriterPass {
 public:
  TreeWriterPass(Sink& sink, bool pretty, const XMLTreeWriter::Defaulted* defaulted)
      : fSink(sink), fPretty(pretty), fDefaulted(defaulted && !defaulted->empty() ? defaulted : nullptr) {}

  void WriteDocument(const xmlDoc* document, const char* encoding) {
    const char* version = TreeWriterChars(document->version);
    if (!TreeWriterIsEmpty(version) && std::strcmp(version, "1.0") != 0) throw TreeWriterGivesUp();
    Text("<?xml version=\"1.0\" encoding=\"");
    Attribute(encoding);
    if (document->standalone == 1)
      Text("\" standalone=\"yes\" ?>");
    else
      Text("\" standalone=\"no\" ?>");
    for (const xmlNode* child = document->children; child; child = child->next) WriteTree(child, 0);
    NewLine();
  }

  // A node and what it holds, without recursion however deep the elements nest.
  void WriteTree(const xmlNode* top, unsigned topLevel) {
    const xmlNode* node = top;
    unsigned level = topLevel;
    while (true) {
      if (node->type == XML_ELEMENT_NODE) {
        if (StartElement(node, level)) {
          node = node->children;
          ++level;
          continue;
        }
      } else {
        WriteLeaf(node, level);
      }
      // Up to the next node to write.
      while (true) {
        if (node == top) return;
        if (const xmlNode* next = node->next) {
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
  struct TreeWriterAttribute {
    const xmlNs* declaration;
    const xmlAttr* attribute;
    std::string name;
  };

  static std::string AttributeName(const TreeWriterAttribute& each) {
    std::string name;
    const xmlNs* ns = each.declaration ? each.declaration : each.attribute->ns;
    const char* prefix = ns ? TreeWriterChars(ns->prefix) : nullptr;
    if (each.declaration) {
      name = "xmlns";
      if (prefix) name.append(":").append(prefix);
      return name;
    }
    if (prefix) name.append(prefix).append(":");
    return name.append(TreeWriterChars(each.attribute->name));
  }

  struct OpenElement {
    const xmlNode* element;
    int line;
    size_t bindings;  // where its table starts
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

  // Characters the library escapes or refuses differently from the plain rules below: controls,
  // U+007F to U+009F, U+2028, U+FFFE and U+FFFF. `at` is a byte of a UTF-8 text, which holds the
  // bytes of the character it leads.
  static void CheckCharacter(const unsigned char* at) {
    const unsigned char c = at[0];
    if (c < 0x80) {
      if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0x7F) throw TreeWriterGivesUp();
    } else if (c == 0xC2) {
      if (at[1] < 0xA0) throw TreeWriterGivesUp();
    } else if (c == 0xE2) {
      if (at[1] == 0x80 && at[2] == 0xA8) throw TreeWriterGivesUp();
    } else if (c == 0xEF) {
      if (at[1] == 0xBF && (at[2] == 0xBE || at[2] == 0xBF)) throw TreeWriterGivesUp();
    }
  }

  void Name(const char* name) {
    if (name) fSink.Units(name, std::strlen(name));
  }

  // An element's or an attribute's qualified name.
  void QualifiedName(const xmlNode* node) {
    if (node->ns && node->ns->prefix) {
      Name(TreeWriterChars(node->ns->prefix));
      Text(":");
    }
    Name(TreeWriterChars(node->name));
  }

  // The escapes of the characters below '@' (every one that is escaped is): none where empty.
  struct EscapeTable {
    std::string_view escapes[0x40];
  };

  static constexpr EscapeTable MakeEscapeTable(bool attribute) {
    EscapeTable table{};
    table.escapes[static_cast<unsigned char>('&')] = "&amp;";
    table.escapes[static_cast<unsigned char>('<')] = "&lt;";
    table.escapes[static_cast<unsigned char>('\r')] = "&#xD;";
    if (attribute) {
      table.escapes[static_cast<unsigned char>('"')] = "&quot;";
      table.escapes[static_cast<unsigned char>('\t')] = "&#x9;";
      table.escapes[static_cast<unsigned char>('\n')] = "&#xA;";
    } else {
      table.escapes[static_cast<unsigned char>('>')] = "&gt;";
    }
    return table;
  }

  // The text with the characters the table names replaced by their escapes; the others checked.
  void Escaped(const char* text, const EscapeTable& table) {
    if (!text) return;
    const auto* run = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* at = run;
    for (;; ++at) {
      const unsigned char c = *at;
      if (c >= 0x40) {
        if (c >= 0x7F) CheckCharacter(at);
        continue;
      }
      if (c == 0) break;
      const std::string_view escape = table.escapes[c];
      if (escape.empty()) {
        CheckCharacter(at);
        continue;
      }
      if (at > run) fSink.Units(reinterpret_cast<const char*>(run), size_t(at - run));
      fSink.Ascii(escape.data(), escape.size());
      run = at + 1;
    }
    if (at > run) fSink.Units(reinterpret_cast<const char*>(run), size_t(at - run));
  }

  // Text content: & < > and carriage returns escaped.
  void Content(const char* text) {
    static constexpr EscapeTable kContent = MakeEscapeTable(false);
    Escaped(text, kContent);
  }

  // Attribute values: & < " and the three blanks other than space escaped.
  void Attribute(const char* text) {
    static constexpr EscapeTable kAttribute = MakeEscapeTable(true);
    Escaped(text, kAttribute);
  }

  // Written as they are, once checked.
  void Verbatim(const char* text) {
    if (!text) return;
    size_t length = std::strlen(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i)
      if (bytes[i] < 0x20 || bytes[i] >= 0x7F) CheckCharacter(bytes + i);
    fSink.Units(text, length);
  }

  // The innermost binding of the prefix that has a namespace.
  const char* BoundURI(const char* prefix) const {
    for (size_t i = fBindings.size(); i-- > 0;)
      if (fBindings[i].uri && TreeWriterEqual(fBindings[i].prefix, prefix)) return fBindings[i].uri;
    return nullptr;
  }

  // Whether the innermost binding of the prefix is that namespace.
  bool BoundTo(const char* prefix, const char* uri) const {
    const char* bound = BoundURI(prefix);
    return bound && uri && TreeWriterEqual(bound, uri);
  }

  bool InTable(size_t start, const char* prefix) const {
    for (size_t i = start; i < fBindings.size(); ++i)
      if (TreeWriterEqual(fBindings[i].prefix, prefix)) return true;
    return false;
  }

  void Bind(size_t start, const char* prefix, const char* uri) {
    for (size_t i = start; i < fBindings.size(); ++i) {
      if (TreeWriterEqual(fBindings[i].prefix, prefix)) {
        fBindings[i].uri = uri;
        return;
      }
    }
    fBindings.push_back(TreeWriterBinding{prefix, uri});
  }

  void Declaration(const char* prefix, const char* uri) {
    Text(" xmlns");
    if (!TreeWriterIsEmpty(prefix)) {
      Text(":");
      Name(prefix);
    }
    Text("=\"");
    Attribute(uri);
    Text("\"");
  }

  // The start tag; true when children follow (the element is then open).
  bool StartElement(const xmlNode* element, unsigned level) {
    if (fPretty) BreakBeforeTag(level);
    OpenElement open{element, fLine, fBindings.size()};
    Text("<");
    QualifiedName(element);

    // The element's own namespace, declared here unless an enclosing element bound it.
    const char* prefix = element->ns ? TreeWriterChars(element->ns->prefix) : nullptr;
    const char* uri = element->ns ? TreeWriterChars(element->ns->href) : nullptr;
    if (!TreeWriterIsEmpty(uri) || (TreeWriterIsEmpty(prefix) && BoundURI(kTreeWriterEmpty))) {
      if (TreeWriterIsEmpty(prefix)) prefix = kTreeWriterEmpty;
      if (!BoundTo(prefix, uri)) {
        Bind(open.bindings, prefix, uri);
        Declaration(prefix, uri);
      }
    }

    // The attributes in the library's order (by qualified name), its namespace declarations
    // among them.
    fAttributes.clear();
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) fAttributes.push_back(TreeWriterAttribute{ns, nullptr, {}});
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
      fAttributes.push_back(TreeWriterAttribute{nullptr, attribute, {}});
    if (fAttributes.size() > 1) {
      for (TreeWriterAttribute& each : fAttributes) each.name = AttributeName(each);
      std::stable_sort(fAttributes.begin(), fAttributes.end(),
                       [](const TreeWriterAttribute& a, const TreeWriterAttribute& b) { return a.name < b.name; });
    }
    for (const TreeWriterAttribute& each : fAttributes) {
      if (const xmlNs* ns = each.declaration) {
        const char* declared = ns->prefix ? TreeWriterChars(ns->prefix) : kTreeWriterEmpty;
        if (InTable(open.bindings, declared)) continue;
        // The library binds a default declaration under its local name.
        Bind(open.bindings, ns->prefix ? declared : kTreeWriterXmlns, TreeWriterChars(ns->href));
        Text(" xmlns");
        if (ns->prefix) {
          Text(":");
          Name(declared);
        }
        Text("=\"");
        Attribute(TreeWriterChars(ns->href));
        Text("\"");
        continue;
      }
      const xmlAttr* attribute = each.attribute;
      if (fDefaulted && fDefaulted->count(attribute)) throw TreeWriterGivesUp();
      if (const xmlNs* ns = attribute->ns) {
        const char* attributeURI = TreeWriterChars(ns->href);
        if (!TreeWriterEqual(attributeURI, kTreeWriterXmlURI)) {
          const char* attributePrefix = TreeWriterChars(ns->prefix);
          if (!TreeWriterIsEmpty(attributePrefix) && !BoundTo(attributePrefix, attributeURI)) {
            Bind(open.bindings, attributePrefix, attributeURI);
            Declaration(attributePrefix, attributeURI);
          }
        }
      }
      Text(" ");
      QualifiedName(reinterpret_cast<const xmlNode*>(attribute));
      Text("=\"");
      AttributeValue(attribute);
      Text("\"");
    }

    if (!element->children) {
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
    QualifiedName(open.element);
    Text(">");
    if (fBindings.size() != open.bindings) fBindings.resize(open.bindings);
  }

  // The value as the attribute's one text child holds it.
  void AttributeValue(const xmlAttr* attribute) {
    const xmlNode* first = attribute->children;
    if (!first) return;
    if (!first->next && first->type == XML_TEXT_NODE) return Attribute(TreeWriterChars(first->content));
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    try {
      Attribute(TreeWriterChars(value));
    } catch (...) {
      xmlFree(value);
      throw;
    }
    xmlFree(value);
  }

  static bool ParentHasElementChild(const xmlNode* node) {
    return node->parent && XMLTree::FirstElementChild(node->parent);
  }

  void WriteLeaf(const xmlNode* node, unsigned level) {
    switch (node->type) {
      case XML_TEXT_NODE: {
        const char* value = TreeWriterChars(node->content);
        if (fPretty) {
          fLineFeedWritten = false;
          fLastWhiteSpace = 0;
          const char* start = value ? value : kTreeWriterEmpty;
          const char* end = start;
          while (*end && TreeWriterIsSpace(*end)) ++end;
          if (!*end) {
            const size_t length = size_t(end - start);
            // The line break the text already holds stands for the one before the next tag,
            // and the blanks after it for part of its indentation.
            for (char mark : {'\n', '\r'}) {
              size_t at = length;
              while (at > 0 && start[at - 1] != mark) --at;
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
      case XML_CDATA_SECTION_NODE: {
        const char* value = TreeWriterChars(node->content);
        if (value && std::strstr(value, "]]>")) throw TreeWriterGivesUp();
        Text("<![CDATA[");
        Verbatim(value);
        Text("]]>");
        break;
      }
      case XML_COMMENT_NODE: {
        if (fPretty && (level == 0 || ParentHasElementChild(node))) BreakBeforeMarkup(level);
        Text("<!--");
        Verbatim(TreeWriterChars(node->content));
        Text("-->");
        break;
      }
      case XML_PI_NODE: {
        if (fPretty) BreakBeforeMarkup(level);
        Text("<?");
        Name(TreeWriterChars(node->name));
        const char* data = TreeWriterChars(node->content);
        if (!TreeWriterIsEmpty(data)) {
          Text(" ");
          Verbatim(data);
        }
        Text("?>");
        break;
      }
      default: throw TreeWriterGivesUp();
    }
  }

  Sink& fSink;
  bool fPretty;
  const XMLTreeWriter::Defaulted* fDefaulted;
  int fLine = 0;
  bool fLineFeedWritten = false;
  unsigned fLastWhiteSpace = 0;
  std::vector<OpenElement> fOpen;
  std::vector<TreeWriterBinding> fBindings;
  std::vector<TreeWriterAttribute> fAttributes;
};

template <class Sink>
void TreeWriterRun(Sink& sink, const xmlNode* node, bool indentation, const XMLTreeWriter::Defaulted* defaulted,
                   const char* encoding) {
  TreeWriterPass<Sink> pass(sink, indentation, defaulted);
  if (node->type == XML_DOCUMENT_NODE)
    pass.WriteDocument(reinterpret_cast<const xmlDoc*>(node), encoding);
  else
    pass.WriteTree(node, 0);
}

}  // namespace

bool XMLTreeWriter::WriteBytes(const xmlNode* node, bool indentation, const nexa::VString& encoding,
                               const Defaulted* defaulted, std::string& out) {
  if (!node) return false;
  const bool utf8 = encoding.EqualToString(nexa::VString("UTF-8"), false);
  if (!utf8 && !encoding.EqualToString(nexa::VString("UTF-16"), false)) return false;
  const std::string name = encoding.ToUTF8();
  const bool document = node->type == XML_DOCUMENT_NODE;
  size_t start = out.size();
  try {
    if (utf8) {
      if (document) out.append("\xEF\xBB\xBF");
      TreeWriterUTF8Sink sink(out);
      TreeWriterRun(sink, node, indentation, defaulted, name.c_str());
    } else {
      std::u16string text;
      if (document) text.push_back(u'\xFEFF');
      TreeWriterUTF16Sink sink(text);
      TreeWriterRun(sink, node, indentation, defaulted, name.c_str());
      // Little-endian, as the library writes plain "UTF-16" here.
      out.reserve(out.size() + 2 * text.size());
      for (char16_t unit : text) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
      }
    }
    return true;
  } catch (const TreeWriterGivesUp&) {
    out.resize(start);
    return false;
  }
}

bool XMLTreeWriter::WriteText(const xmlNode* node, bool indentation, const Defaulted* defaulted, std::u16string& out) {
  if (!node) return false;
  size_t start = out.size();
  try {
    TreeWriterUTF16Sink sink(out);
    TreeWriterRun(sink, node, indentation, defaulted, "UTF-16");
    return true;
  } catch (const TreeWriterGivesUp&) {
    out.resize(start);
    return false;
  }
}
