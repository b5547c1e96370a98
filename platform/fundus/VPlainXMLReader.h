#pragma once
// A reader of plain XML without the XML library, for the files every start reads (preferences,
// shortcuts, a structure's definition): the library's start and its parse cost more than the
// rest of those reads. Plain is what the program writes: elements, attributes, character data,
// CDATA sections, comments, processing instructions and the predefined and character references,
// in UTF-8 or UTF-16, namespaces not applied. Anything else (a DOCTYPE, another encoding, another
// entity, a name beyond ASCII, XML 1.1) and anything not well formed is left to the full parser,
// so that what a document reads as, and the errors it gives, never depend on this reader.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nexa {

struct VPlainXMLElement {
  std::u16string name;  // qualified, as written
  std::vector<std::pair<std::u16string, std::u16string>> attributes;  // in document order, values normalised
  std::u16string text;  // all the element's own character data, CDATA sections included, in order
  std::vector<VPlainXMLElement> children;
};

// The root element of a document of bytes (UTF-8, as its declaration may say) or of a text whose
// declared encoding is not read; false when the document is not plain, or not well formed, or
// nests deeper than `maxDepth` elements below its root.
bool ReadPlainXML(std::string_view bytes, int maxDepth, VPlainXMLElement& root);
bool ReadPlainXML(std::u16string_view text, int maxDepth, VPlainXMLElement& root);

}  // namespace nexa
