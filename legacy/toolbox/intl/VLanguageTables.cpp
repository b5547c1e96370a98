#include "legacy/toolbox/intl/VLanguageTables.h"

#include <strings.h>

#include <cstring>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

struct ScriptRow {
  const char* name;
  sLONG ansiCodePage;
  sLONG macCodePage;
};

constexpr ScriptRow kScriptRows[kScriptCount] = {
    {"us-european", 1252, 10000},      {"japanese", 932, 932},          {"chinese traditional", 950, 10002},
    {"chinese simplified", 936, 10008}, {"korean", 949, 10003},          {"arabic", 1256, 10004},
    {"hebrew", 1255, 10005},           {"greek", 1253, 10006},          {"cyrillic", 1251, 10007},
    {"eastern european", 1250, 10029}, {"croatian", 1250, 10082},       {"icelandic", 1252, 10079},
    {"farsi", 0, 0},                   {"romanian", 1250, 10010},       {"thai", 874, 10021},
    {"vietnamese", 1258, 0},           {"turkish", 1254, 10081},
};

// Languages of each script; a pair {a, -b} is the range a..b.
struct ScriptLanguages {
  sLONG script;
  const sLONG* languages;
  size_t count;
};

constexpr sLONG kScript0[] = {1027, 1030, 1031, 1033, -1036, 1040, 1043, 1044, 1046, 1052, 1053, 1057, 1068, -1070,
                              1078, 1083, 1086, 1106, 1122, 1134, 2055, 2057, 2058, 2060, 2064, 2067, 2068, 2070,
                              2077, 2094, 2107, 2108, 3079, 3081, 3082, 3084, 3131, 4103, 4105, 4106, 4108, 4155,
                              5127, 5129, 5130, 5132, 5146, 5179, 6153, 6154, 6203, 7177, 7178, 7227, 8201, 8202,
                              8251, 9225, 9226, 9275, 10249, 10250, 11273, 11274, 12298, 13322, 14346, 15370,
                              16394, 17418, 18442, 19466, 20490};
constexpr sLONG kScript1[] = {1041};
constexpr sLONG kScript2[] = {1028, 3076, 4100};
constexpr sLONG kScript3[] = {2052};
constexpr sLONG kScript4[] = {1042, 2066};
constexpr sLONG kScript5[] = {1025, 1065, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289,
                              13313, 14337, 15361, 16385};
constexpr sLONG kScript6[] = {1037};
constexpr sLONG kScript7[] = {1032};
constexpr sLONG kScript8[] = {1026, 1049, 1058, 1059, 1064, 1071, 1092, 1104, 2092, 2115, 3098, 7194};
constexpr sLONG kScript9[] = {1029, 1038, 1045, 1051, 1061, -1063, 1091, 2074, 6170};
constexpr sLONG kScript10[] = {1050, 1060, 4122};
constexpr sLONG kScript11[] = {1039, 1080};
constexpr sLONG kScript13[] = {1048};
constexpr sLONG kScript14[] = {1054};
constexpr sLONG kScript15[] = {1066};
constexpr sLONG kScript16[] = {1055};

#define QZ_SCRIPT_ROW(n) {n, kScript##n, sizeof(kScript##n) / sizeof(sLONG)}
constexpr ScriptLanguages kScriptLanguages[] = {
    QZ_SCRIPT_ROW(0),  QZ_SCRIPT_ROW(1),  QZ_SCRIPT_ROW(2),  QZ_SCRIPT_ROW(3),  QZ_SCRIPT_ROW(4),
    QZ_SCRIPT_ROW(5),  QZ_SCRIPT_ROW(6),  QZ_SCRIPT_ROW(7),  QZ_SCRIPT_ROW(8),  QZ_SCRIPT_ROW(9),
    QZ_SCRIPT_ROW(10), QZ_SCRIPT_ROW(11), QZ_SCRIPT_ROW(13), QZ_SCRIPT_ROW(14), QZ_SCRIPT_ROW(15),
    QZ_SCRIPT_ROW(16),
};
#undef QZ_SCRIPT_ROW

struct FontCharSetRow {
  uBYTE charSet;
  const sLONG* languages;
  size_t count;
};
constexpr sLONG kFontAnsi[] = {3,  6,  7,  9,  10, 11, 12, 15, 16, 19, 20,  22, 28, 29, 33, 43, 45,
                               47, 54, 56, 57, 62, 65, 69, -79, 86, -90, 96, 97, 101};
constexpr sLONG kFontShiftJis[] = {17};
constexpr sLONG kFontHangul[] = {18};
constexpr sLONG kFontBig5[] = {4};
constexpr sLONG kFontGreek[] = {8};
constexpr sLONG kFontTurkish[] = {31};
constexpr sLONG kFontVietnamese[] = {42};
constexpr sLONG kFontHebrew[] = {13};
constexpr sLONG kFontArabic[] = {1, 32, 41};
constexpr sLONG kFontRussian[] = {2, 25, 34, 35, 44, 55, 63, 64, 68, 80};
constexpr sLONG kFontThai[] = {30};
constexpr sLONG kFontEastEurope[] = {5, 14, 21, 24, 26, 27, 36, 37, 38, 39, 67};
#define QZ_FONT_ROW(set, table) {set, table, sizeof(table) / sizeof(sLONG)}
constexpr FontCharSetRow kFontCharSets[] = {
    QZ_FONT_ROW(0, kFontAnsi),         QZ_FONT_ROW(128, kFontShiftJis), QZ_FONT_ROW(129, kFontHangul),
    QZ_FONT_ROW(136, kFontBig5),       QZ_FONT_ROW(161, kFontGreek),    QZ_FONT_ROW(162, kFontTurkish),
    QZ_FONT_ROW(163, kFontVietnamese), QZ_FONT_ROW(177, kFontHebrew),   QZ_FONT_ROW(178, kFontArabic),
    QZ_FONT_ROW(204, kFontRussian),    QZ_FONT_ROW(222, kFontThai),     QZ_FONT_ROW(238, kFontEastEurope),
};
#undef QZ_FONT_ROW

bool LanguageListHolds(const sLONG* list, size_t count, sLONG language) {
  for (size_t i = 0; i < count; ++i) {
    if (i + 1 < count && list[i + 1] < 0) {
      if (language >= list[i] && language <= -list[i + 1]) return true;
      ++i;
    } else if (list[i] == language) {
      return true;
    }
  }
  return false;
}

struct LanguageCodeRow {
  sWORD number;
  char code[5];
  char name[25];
};

constexpr LanguageCodeRow kLanguageCodes[] = {
    {54, "AF", "Afrikaans"},          {28, "SQ", "Albanian"},         {1, "AR", "Arabic"},
    {77, "AS", "Assamese"},           {44, "AZ", "Azeri"},            {35, "BE", "Byelorussian"},
    {2, "BG", "Bulgarian"},           {69, "BN", "Bengali - Bangla"}, {3, "CA", "Catalan"},
    {5, "CS", "Czech"},               {6, "DA", "Danish"},            {7, "DE", "German"},
    {101, "DIV", "Divehi"},           {8, "EL", "Greek"},             {9, "EN", "English - American"},
    {10, "ES", "Spanish"},            {37, "ET", "Estonian"},         {45, "EU", "Basque"},
    {56, "FO", "Faeroese"},           {11, "FI", "Finnish"},          {12, "FR", "French"},
    {41, "FA", "Persian"},            {86, "GL", "Galician"},         {71, "GU", "Gujarati"},
    {57, "HI", "Hindi"},              {26, "HR", "Croatian"},         {14, "HU", "Hungarian"},
    {43, "HY", "Armenian"},           {33, "IN", "Indonesian"},       {15, "IS", "Icelandic"},
    {16, "IT", "Italian"},            {13, "IW", "Hebrew"},           {17, "JA", "Japanese"},
    {55, "KA", "Georgian"},           {63, "KK", "Kazakh"},           {75, "KN", "Kannada"},
    {18, "KO", "Korean"},             {96, "KS", "Kashmiri"},         {87, "KOK", "Konkani"},
    {64, "KY", "Kyrgyz"},             {39, "LT", "Lithuanian"},       {38, "LV", "Latvian - Lettish"},
    {47, "MK", "Macedonian"},         {76, "ML", "Malayalam"},        {88, "MNI", "Manipuri"},
    {80, "MN", "Mongolian"},          {78, "MR", "Marathi"},          {62, "MS", "Malay"},
    {97, "NE", "Nepali"},             {19, "NL", "Dutch"},            {20, "NO", "Norwegian"},
    {72, "OR", "Oriya"},              {70, "PA", "Punjabi"},          {21, "PL", "Polish"},
    {22, "PT", "Portuguese"},         {24, "RO", "Romanian"},         {25, "RU", "Russian"},
    {79, "SA", "Sanskrit"},           {89, "SD", "Sindhi"},           {27, "SK", "Slovak"},
    {36, "SL", "Slovenian"},          {26, "SR", "Serbian"},          {29, "SV", "Swedish"},
    {65, "SW", "Swahili"},            {90, "SYR", "Syriac"},          {73, "TA", "Tamil"},
    {74, "TE", "Tegulu"},             {30, "TH", "Thai"},             {31, "TR", "Turkish"},
    {68, "TT", "Tatar"},              {34, "UK", "Ukrainian"},        {32, "UR", "Urdu"},
    {67, "UZ", "Uzbek"},              {42, "VI", "Vietnamese"},       {4, "ZH", "Chinese"},
};
static_assert(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]) == 75);

const LanguageCodeRow* FindLanguageRow(sLONG language) {
  for (const LanguageCodeRow& row : kLanguageCodes)
    if (row.number == (language & 0xFF)) return &row;
  return nullptr;
}

VHandle gLanguageScriptHandle = nullptr;  // 'XDLC' 128, kept once the host's file gave it
VHandle gLanguageNameHandle = nullptr;    // 'XDLN' 128

// The resource's handle from the host's file; null when the host has no file or no resource.
VHandle LanguageTableHandle(VHandle& kept, uLONG type) {
  if (kept) return kept;
  if (VResourceFile* file = GetHostResourceFile()) kept = file->GetResource(type, 128, nullptr);
  return kept;
}

// The entries of 'XDLC': 16-bit count, then 22-byte entries (language, script code, 16 bytes).
bool FindScriptCodeEntry(sLONG language, sWORD* outScriptCode) {
  VHandle handle = LanguageTableHandle(gLanguageScriptHandle, MakeFourCharCode('X', 'D', 'L', 'C'));
  if (!handle) return false;
  VMemoryMgr* mm = VMemoryMgr::Get();
  sLONG size = mm->GetHandleSize(handle);
  const char* data = mm->LockHandle(handle);
  bool found = false;
  if (data && size >= 2) {
    uWORD count;
    std::memcpy(&count, data, 2);
    for (sLONG i = 0; i < count && 2 + (i + 1) * 22 <= size; ++i) {
      sLONG entryLanguage;
      sWORD code;
      std::memcpy(&entryLanguage, data + 2 + i * 22, 4);
      std::memcpy(&code, data + 2 + i * 22 + 4, 2);
      if (entryLanguage != language) continue;
      if (code != -1) {
        *outScriptCode = code;
        found = true;
      }
      break;
    }
  }
  mm->UnlockHandle(handle);
  return found;
}

}  // namespace

sLONG GetScriptIndex(sLONG language) {
  for (const ScriptLanguages& row : kScriptLanguages)
    if (LanguageListHolds(row.languages, row.count, language)) return row.script;
  return -1;
}

bool GetScriptCodePagesOfScript(sLONG script, sLONG* outMacCodePage, sLONG* outAnsiCodePage, uBYTE* outName) {
  if (script < 0 || script >= kScriptCount) return false;
  const ScriptRow& row = kScriptRows[script];
  if (outMacCodePage) *outMacCodePage = row.macCodePage;
  if (outAnsiCodePage) *outAnsiCodePage = row.ansiCodePage;
  if (outName) {
    size_t length = std::strlen(row.name);
    outName[0] = uBYTE(length);
    std::memcpy(outName + 1, row.name, length);
  }
  return true;
}

bool GetScriptCodePages(sLONG language, sLONG* outMacCodePage, sLONG* outAnsiCodePage, uBYTE* outName) {
  return GetScriptCodePagesOfScript(GetScriptIndex(language), outMacCodePage, outAnsiCodePage, outName);
}

uBYTE GetFontCharSetForLanguage(sLONG value) {
  if (value <= 0) {
    VIntlMgr* manager = GetIntlMgrForLanguage(value);
    value = manager ? manager->GetLanguage() & 0xFF : 0;
    if (manager) manager->Release();
  }
  for (const FontCharSetRow& row : kFontCharSets)
    if (LanguageListHolds(row.languages, row.count, value)) return row.charSet;
  return 1;
}

bool GetLanguageScriptCode(sLONG language, sWORD* outScriptCode) {
  if (FindScriptCodeEntry(language, outScriptCode)) return true;
  sLONG primary = (language & 0x3FF) | 0x400;
  return primary != language && FindScriptCodeEntry(primary, outScriptCode);
}

bool GetLanguageCodeText(sLONG language, VString& out) {
  out.SetEmpty(false);
  if (const LanguageCodeRow* row = FindLanguageRow(language)) out.SetAnsiCString(row->code);
  return out.GetLength() > 0;
}

bool GetLanguageNameText(sLONG language, VString& out) {
  out.SetEmpty(false);
  if (const LanguageCodeRow* row = FindLanguageRow(language)) out.SetAnsiCString(row->name);
  return out.GetLength() > 0;
}

bool FindLanguageCode(const char* name, char* outCode) {
  outCode[0] = 0;
  for (const LanguageCodeRow& row : kLanguageCodes) {
    if (strcasecmp(row.name, name) == 0) {
      std::memcpy(outCode, row.code, sizeof row.code);
      return true;
    }
  }
  return false;
}

bool CopyIfSameCodePage(const void* source, sLONG length, sLONG codePageA, void* destination, sLONG* ioCapacity,
                        sLONG codePageB) {
  if (codePageA != codePageB) return false;
  sLONG count = length < *ioCapacity ? length : *ioCapacity;
  if (count > 0) std::memcpy(destination, source, size_t(count));
  *ioCapacity = count;
  return true;
}

namespace {

// Each whole entry of 'XDLN' in resource order (language, length-prefixed Mac name) until the
// visitor answers false; a cut last entry is not visited.
template <class Visitor>
void ForEachLanguageName(Visitor&& visit) {
  VHandle handle = LanguageTableHandle(gLanguageNameHandle, MakeFourCharCode('X', 'D', 'L', 'N'));
  if (!handle) return;
  VMemoryMgr* mm = VMemoryMgr::Get();
  sLONG size = mm->GetHandleSize(handle);
  const char* data = mm->LockHandle(handle);
  if (data && size >= 2) {
    uWORD count;
    std::memcpy(&count, data, 2);
    sLONG at = 2;
    for (sLONG i = 0; i < count && at + 5 <= size; ++i) {
      sLONG entryLanguage;
      std::memcpy(&entryLanguage, data + at, 4);
      auto length = sLONG(uBYTE(data[at + 4]));
      if (at + 5 + length > size) break;
      if (!visit(entryLanguage, reinterpret_cast<const uBYTE*>(data + at + 4))) break;
      at += 5 + length;
    }
  }
  mm->UnlockHandle(handle);
}

}  // namespace

bool GetLanguageDisplayName(sLONG language, VString& out) {
  out.SetEmpty(false);
  ForEachLanguageName([&](sLONG entryLanguage, const uBYTE* name) {
    if (entryLanguage != language) return true;
    out.SetMacPString(name);
    return false;
  });
  return out.GetLength() > 0;
}

void ListLanguages(VArrayLong* numbers, VArrayString* names) {
  ForEachLanguageName([&](sLONG entryLanguage, const uBYTE* name) {
    if (numbers) numbers->AppendLong(entryLanguage, false);
    if (names) {
      auto* text = new VStr<255>;
      text->SetMacPString(name);
      names->AppendStringPtr(text, false);
    }
    return true;
  });
}

void ForgetLanguageTableHandles() {
  gLanguageScriptHandle = nullptr;
  gLanguageNameHandle = nullptr;
}

}  // namespace oldbox
