#pragma once
// The international settings of one language: its conversions between the Mac, ANSI and UTF-16
// sets and UTF-8, its comparisons and its case and character-set tables.
#include "legacy/toolbox/core/VObject.h"

namespace nexa {
class VCollator;
}

namespace oldbox {

class IEngineDelegate;
class VIntlConverterData;
class VString;

// Init's answer when a table resource is missing.
constexpr sLONG kIntlTablesMissing = -8232;

class VIntlMgr : public VObject, public IRefCountable {
 public:
  using ByteToUniRoutine = void (*)(const uBYTE* table, const uBYTE** source, const uBYTE* sourceEnd,
                                    UniChar** destination);
  using UniToByteRoutine = void (*)(const uBYTE* table, const UniChar** source, uBYTE** destination);

  VIntlMgr();
  ~VIntlMgr() override;

  sLONG Init(sLONG language, IEngineDelegate* delegate);
  void ResolveLanguage();
  virtual VHandle LoadTableResource(uLONG type, sWORD id);

  sLONG GetLanguage() const { return fLanguage; }
  sWORD GetScriptCode() const { return fScriptCode; }
  bool IsComplexScript() const { return fComplexScript; }
  bool IsRightToLeft() const { return fRightToLeft; }
  VIntlConverterData* GetConverterData() const { return fConverterData; }
  UniChar GetWildChar() const { return fWildChar; }
  bool IsWildCharEnabled() const { return fWildCharEnabled != 0; }
  void SetWildCharEnabled(bool enabled) { fWildCharEnabled = enabled ? 1 : 0; }

  // Run conversions through cursors; false when the destination filled first (the cursors
  // then show how far they got).
  bool MacToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd, sLONG byteCount) const;
  bool AnsiToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd, sLONG byteCount) const;
  bool UniToMac(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd, sLONG unitCount) const;
  bool UniToAnsi(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd, sLONG unitCount) const;
  bool MacCStringToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd) const;
  bool AnsiCStringToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd) const;
  bool UniCStringToMac(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd) const;
  bool UniCStringToAnsi(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd) const;
  // One character each.
  void StepMacToUni(const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) const;
  void StepAnsiToUni(const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) const;
  UniChar MacCharToUni(uLONG character) const;
  UniChar AnsiCharToUni(uLONG character) const;
  void UniCharToMac(const UniChar** source, uBYTE** destination) const;
  void UniCharToAnsi(const UniChar** source, uBYTE** destination) const;
  // U+2028 and U+2029 become 13, followed by 10 with the line feed flag.
  void ConvertUniChar(const uBYTE* table, const UniChar** source, uBYTE** destination, bool lineFeed) const;
  // Strict UTF-8: each ill-formed sequence gives one U+FFFD; a sequence cut by the end of the
  // bytes is left unconsumed. Never reads past the count.
  bool Utf8ToUni(const uBYTE* bytes, sLONG byteCount, sLONG* outConsumed, UniChar* units, sLONG unitCapacity,
                 sLONG* outProduced) const;
  // A lone surrogate becomes U+FFFD; a high surrogate ending the units is left unconsumed.
  bool UniToUtf8(const UniChar* units, sLONG unitCount, sLONG* outConsumed, uBYTE* bytes, sLONG byteCapacity,
                 sLONG* outProduced) const;
  void TruncatePString(uBYTE* pstring, sLONG maximum) const;
  sLONG FindPString(const uBYTE* pattern, const uBYTE* text) const;

  // Comparisons: 0 equal, -1 or 1. A pattern that ends with the wildcard matches the strings it
  // begins (when the wildcard is enabled).
  sLONG CompareStrings(const VString& a, const VString& b, bool exact);
  sLONG CompareUniStrings(const VString& a, const VString& b, bool exact);
  sLONG CompareChars(UniChar x, UniChar y, bool exact) const;
  // A total order for sorting: the collator on the whole texts, then their code units; the
  // wildcard is an ordinary character.
  sLONG CompareStringsTotal(const VString& a, const VString& b, bool exact);

  bool ToUpperCase(UniChar* units, sLONG count, bool variant);
  bool ToLowerCase(UniChar* units, sLONG count, bool variant);
  void CharToUpper(UniChar* unit, bool variant);
  void CharToLower(UniChar* unit, bool variant);
  bool IsCharInSet0(UniChar unit) { return IsCharInSet(4, unit); }
  bool IsCharInSet1(UniChar unit) { return IsCharInSet(5, unit); }
  bool IsCharInSet2(UniChar unit) { return IsCharInSet(6, unit); }
  bool IsCharInSet3(UniChar unit) { return IsCharInSet(7, unit); }

 private:
  enum { kTableCount = 8 };
  sLONG InitWith(sLONG language, IEngineDelegate* delegate);
  void MapCase(sLONG slot, UniChar* units, sLONG count);
  bool IsCharInSet(sLONG slot, UniChar unit);
  bool RunByteToUni(const uBYTE* table, const uBYTE** source, UniChar** destination, UniChar* destinationEnd,
                    sLONG byteCount, bool untilZero) const;
  bool RunUniToByte(const uBYTE* table, bool lineFeed, const UniChar** source, uBYTE** destination,
                    uBYTE* destinationEnd, sLONG unitCount, bool untilZero) const;
  const nexa::VCollator* Collator();

  ByteToUniRoutine fByteToUni = nullptr;
  UniToByteRoutine fUniToByte = nullptr;
  VIntlConverterData* fConverterData = nullptr;
  sLONG fLanguage = -2;
  sWORD fScriptCode = 0;
  bool fComplexScript = false;
  bool fRightToLeft = false;
  UniChar fWildChar = u'@';
  uBYTE fWildCharEnabled = 1;
  VHandle fTables[kTableCount] = {};
  char* fTableData[kTableCount] = {};
  nexa::VCollator* fCollator = nullptr;  // of the language, made on the first comparison
  IEngineDelegate* fInitDelegate = nullptr;  // while Init runs
};

// The direct conversions of ANSI and Mac bytes, decided by the default settings' language.
bool ConvertAnsiToMac(const uBYTE** source, uBYTE** destination, uBYTE* destinationEnd, sLONG count);
bool ConvertMacToAnsi(const uBYTE** source, uBYTE** destination, uBYTE* destinationEnd, sLONG count);

// The string becomes the bytes of a Windows code page (0: the ANSI code page of the default
// settings), else of the ANSI code page, else empty; answers its length.
sLONG CodePageToString(const uBYTE* bytes, sLONG count, sLONG codePage, VString& out);

}  // namespace oldbox
