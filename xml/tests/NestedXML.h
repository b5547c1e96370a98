#pragma once
#include <string>

// `elements` elements <e> nested, with `inside` in the deepest one.
inline std::string NestedElements(int elements, const std::string& inside) {
  std::string xml;
  for (int i = 0; i < elements; ++i) xml += "<e>";
  xml += inside;
  for (int i = 0; i < elements; ++i) xml += "</e>";
  return xml;
}
