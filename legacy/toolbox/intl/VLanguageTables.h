#pragma once
// Languages (Windows language identifiers) mapped to scripts, code pages, font character sets,
// codes and names: constant tables, and the 'XDLC' and 'XDLN' resources of the host.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VArrayLong;
class VArrayString;
class VString;

constexpr sLONG kScriptCount = 17;

// The script of a language, -1 when it has none.
sLONG GetScriptIndex(sLONG language);
// The script's row; the name as a length-prefixed text into a 256-byte buffer (or none).
bool GetScriptCodePages(sLONG language, sLONG* outMacCodePage, sLONG* outAnsiCodePage, uBYTE* outName);
// The same row by script index.
bool GetScriptCodePagesOfScript(sLONG script, sLONG* outMacCodePage, sLONG* outAnsiCodePage, uBYTE* outName);
uBYTE GetFontCharSetForLanguage(sLONG value);
// From the host's 'XDLC' resource; falls back once to the primary language.
bool GetLanguageScriptCode(sLONG language, sWORD* outScriptCode);
bool GetLanguageCodeText(sLONG language, VString& out);
bool GetLanguageNameText(sLONG language, VString& out);
bool FindLanguageCode(const char* name, char* outCode);
bool CopyIfSameCodePage(const void* source, sLONG length, sLONG codePageA, void* destination, sLONG* ioCapacity,
                        sLONG codePageB);
// From the host's 'XDLN' resource.
bool GetLanguageDisplayName(sLONG language, VString& out);
// Every language of it in order, into either array (both optional); the names as Mac strings
// that the array owns.
void ListLanguages(VArrayLong* numbers, VArrayString* names);

// The handles of 'XDLC' and 'XDLN' are kept once the host's resource file gives them; tests
// that change the host's file forget them.
void ForgetLanguageTableHandles();

}  // namespace oldbox
