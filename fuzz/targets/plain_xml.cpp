// Documents as the start reads its preferences and shortcuts: bytes (and the same as a text) the
// plain reader takes must read as the XML library reads them, into the same bag; bytes it leaves
// are the library's (the same bytes with a DOCTYPE, which only the library reads, are the
// reference).
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPlainXMLReader.h"
#include "platform/fundus/VValueBag.h"

QZ_FUZZ_TARGET(plain_xml) {
  using namespace nexa;
  if (size > 1 << 16) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  VPlainXMLElement plain;
  if (!ReadPlainXML(bytes, VValueBag::kMaxDepth, plain)) return 0;
  VValueBag fromPlain;
  VString plainRoot;
  if (fromPlain.LoadFromXMLBytes(bytes.data(), bytes.size(), &plainRoot) != VE_OK) std::abort();
  const std::string_view body = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
  const size_t at = body.substr(0, 5) == "<?xml" ? body.find("?>") + 2 : 0;
  const std::string withDoctype = std::string(body.substr(0, at)) + "<!DOCTYPE r>" + std::string(body.substr(at));
  VValueBag fromLibrary;
  VString libraryRoot, error;
  if (fromLibrary.LoadFromXMLBytes(withDoctype.data(), withDoctype.size(), &libraryRoot, &error) != VE_OK) std::abort();
  VString plainXML, libraryXML;
  if (!plainRoot.EqualToStringRaw(libraryRoot)) std::abort();
  const VError plainDump = fromPlain.DumpXML(plainXML, plainRoot, false);
  if (plainDump != fromLibrary.DumpXML(libraryXML, libraryRoot, false) || !plainXML.EqualToStringRaw(libraryXML))
    std::abort();
  // The same document as a text, whose declaration may name UTF-8 or UTF-16.
  VString text;
  text.FromUTF8(body);
  VValueBag fromText;
  VString textRoot, textXML;
  if (fromText.LoadFromXML(text, &textRoot) != VE_OK) std::abort();
  if (fromText.DumpXML(textXML, textRoot, false) != plainDump || !textXML.EqualToStringRaw(plainXML)) std::abort();
  return 0;
}
