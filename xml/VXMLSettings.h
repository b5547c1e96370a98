#pragma once
// The XML options: output encoding and layout, and the text forms values take in documents. One
// per process, per DOM document and per SAX writer.
#include "platform/fundus/VString.h"

struct VXMLSettings {
  // Error of a selector outside 1 to 6 or a value outside its range.
  static constexpr nexa::sWORD kErrBadOption = -9919;

  // The options as methods number them: 1 string mode (1, 2), 2 date form (1-5), 3 time form
  // (1-5), 4 indentation (1 true, 2 false), 5 binary prefix (2 true, 1 false), 6 picture as PNG
  // (1 true, 2 false). 0 or -9919, the record unchanged.
  nexa::sWORD SetOption(nexa::sLONG selector, nexa::sLONG value);
  // The number the selector's value reads as; -9919 for an unknown selector.
  nexa::sLONG GetOption(nexa::sLONG selector) const;

  nexa::VString encoding = nexa::VString("UTF-8");
  bool indentation = true;
  bool standalone = false;
  nexa::sLONG stringMode = 1;  // 1 text; 2 values holding "<" and ">" go in as XML, others as CDATA
  nexa::sLONG dateForm = 1;    // 1 to 5
  nexa::sLONG timeForm = 1;    // 1 to 5
  bool binaryPrefix = false;   // Base64 texts begin with "data:;base64,"
  bool pictureAsPNG = true;
};

namespace XMLQzUtils {
// Whether the parser's transcoders can write this encoding.
bool isSupportedEncoding(const nexa::VString& name);
}  // namespace XMLQzUtils
