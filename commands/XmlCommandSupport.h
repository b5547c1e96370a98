#pragma once
// What the XML command files share: error reports and values as XML text in parameters.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"
#include "xml/XMLQzSaxWriter.h"

struct VXMLSettings;

// XML error codes.
enum : nexa::sWORD {
  kXmlErrNode = -9760,
  kXmlErrNoDocument = -9915,
  kXmlErrEndElement = -9916,
  kXmlErrArray = -9917,
  kXmlErrName = -9918,
  kXmlErrEncoding = -9919,
  kXmlErrNoEvent = -9920,
  kXmlErrPosition = -9921,
  kXmlErrNoValue = -9922,
  kXmlErrAttributeName = -9923,
  kXmlErrPath = -9925,
  kXmlErrReference = -9926,
  kXmlErrDocumentReference = -9927,
  kXmlErrNoChild = -9928,
  kXmlErrIndex = -9929,
  kXmlErrNoAttribute = -9930,
  kXmlErrNoAttributeAt = -9931,
  kXmlErrParse = -9935,
  kXsltError = 9980,
  // Language errors: a parameter not of a text kind, an array of an unusable kind.
  kXmlErrLanguageText = 54,
  kXmlErrLanguageArray = 52,
};

constexpr nexa::sLONG kParseProblems = 1, kCommandProblems = 2;  // the two kinds of XML errors

// Parse problems and the other XML errors: the code's text with the detail, and what was being
// done as the action.
void ReportXMLError(const CommandCall& call, nexa::sLONG category, nexa::sWORD code,
                    const nexa::VString& text = nexa::VString());
nexa::VString Text(const CommandCall& call, nexa::sLONG n);
// The XML text into parameter N, converted to its kind; true when N is not passed.
bool StoreXMLText(const CommandCall& call, nexa::sLONG n, const nexa::VString& text);
bool ParameterToXMLText(const CommandCall& call, nexa::sLONG n, nexa::VString& out, const VXMLSettings& settings,
                        bool blobAsUTF8 = false);
// Attribute pairs from a names array and a values array (parameters `names` and `values`; no
// values array when `values` is past the last parameter). Reading stops after an empty name, or
// with `error` -9922 at a value that cannot be read. False, with language error 52 raised, when
// an array is of an unusable kind.
bool ReadArrayPairs(const CommandCall& call, nexa::sLONG names, nexa::sLONG values, const VXMLSettings& settings,
                    XMLAttributePairs& pairs, nexa::sWORD& error);
