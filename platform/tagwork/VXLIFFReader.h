#pragma once
// The XLIFF files of the program's texts read into plain strings. Every start reads all the
// shipped files for several localizers, so a file is parsed once per process for the same bytes.
// Element names and text follow the value bags' XML reading, which these files were first read
// with: qualified names; an element's own character data, kept whole without child elements and
// beside them only when more than white space.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nexa {

struct VXLIFFElement {
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::u16string text;
  bool hasText = false;
  std::vector<VXLIFFElement> children;

  const std::u16string* Attribute(std::u16string_view key) const;
  const VXLIFFElement* FirstChild(std::u16string_view key) const;
};

// The root of the file's bytes, read with the safe reader (no entity or DTD fetched, nesting
// bounded as for every reader of outside XML); null when they do not read or the root is not
// "xliff". A path read before with the same bytes gives the same root without parsing, and so
// do bytes the program's XLIFF tables were made from (VXLIFFTables.h).
std::shared_ptr<const VXLIFFElement> ReadXLIFFOnce(const std::string& path, std::string data);

// A qualified name's part after its prefix.
std::u16string_view XLIFFLocalName(std::u16string_view name);

}  // namespace nexa
