#pragma once
// The XML options: output encoding and layout, and the text forms values take in documents. One
// per process, per DOM document and per SAX writer.
#include "platform/fundus/VString.h"

struct VXMLSettings {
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
