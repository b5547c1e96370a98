#pragma once
// One key of a property list ("plist" holding "dict"s of "key"/"string" pairs) read or written on
// a loaded document. Only "string" values are seen: an "integer" or "true" entry is not found.
#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VString.h"
#include "resources/VXmlPrefs.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

// The key element, the first "string" after it in the same dict, and the first dict with
// children; each null when absent. A later matching dict replaces both elements.
void FindPlistEntry(VXmlPrefs& document, const nexa::VString& key, xercesc::DOMElement*& outKey,
                    xercesc::DOMElement*& outValue, xercesc::DOMElement*& outFirstDict);

// True when both the key and its "string" were found; the out value is untouched otherwise.
bool GetPlistString(VXmlPrefs& document, const nexa::VString& key, nexa::VString& outText);
bool GetPlistLong(VXmlPrefs& document, const nexa::VString& key, nexa::sLONG& outValue);
// "true" and "false" in any case (what SetPlistBoolean writes), else a number not 0.
bool GetPlistBoolean(VXmlPrefs& document, const nexa::VString& key, bool& outValue);

// The document is changed, not saved. A key without a "string" after it gains a second entry.
// False, the document as it was and the reason in the problem, when what is written would not
// read back: the key's value is of another kind ("integer", "true", "array"...), another key's
// string would be read in its place, or the document is not a property list.
bool SetPlistString(VXmlPrefs& document, const nexa::VString& key, const nexa::VString& text,
                    nexa::VString* outProblem = nullptr);
bool SetPlistLong(VXmlPrefs& document, const nexa::VString& key, nexa::sLONG value, nexa::VString* outProblem = nullptr);
bool SetPlistBoolean(VXmlPrefs& document, const nexa::VString& key, bool value, nexa::VString* outProblem = nullptr);

// The file loaded (a missing or unreadable file gives an empty document); never null.
std::unique_ptr<VXmlPrefsFile> OpenPlistFile(const nexa::VString& path);
// "Contents/Info.plist" of a bundle folder.
std::unique_ptr<VXmlPrefsFile> OpenBundleInfoPlist(const nexa::VString& folder);
