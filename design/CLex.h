#pragma once
// The reader of one line of method text. A unit of value 0 to 4 is no character but starts a
// marker run: the unit with value m and the m + 1 units after it are skipped by every read.
// Positions are unit indexes into the line, markers counted.
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// Symbols that character pairs fold into.
constexpr nexa::UniChar kPointerSymbol = 0x00BB;       // ->
constexpr nexa::UniChar kInterprocessSymbol = 0x25CA;  // <>
constexpr nexa::UniChar kOpenIndexSymbol = 0x2264;     // [[
constexpr nexa::UniChar kCloseIndexSymbol = 0x2265;    // ]]
constexpr nexa::UniChar kTimeDelimiterSymbol = 0x2020; // a lone ?
constexpr nexa::UniChar kReferenceQuote = 0x2018;
constexpr nexa::UniChar kSectionSign = 0x00A7;
constexpr nexa::UniChar kPlusMinusSign = 0x00B1;

class CLex : public nexa::VObject {
 public:
  CLex(const nexa::UniChar* text, nexa::sLONG length);
  ~CLex() override;

  virtual void DebugDump(nexa::VString& out) const;

  // The real character after skipping `skip` real characters from the position, and the units
  // from the position to just past it; 0 and 0 when the line ends first.
  nexa::UniChar PeekChar(nexa::sLONG skip, nexa::sLONG* outDistance = nullptr) const;
  // The next real character (0 at the end), the position moved past it.
  nexa::UniChar ReadChar();
  // Moves over n real characters, stopping at the end of the line.
  void Skip(nexa::sLONG n);
  // The symbol that the character and the next one stand for; the next one is consumed when
  // it belongs to the symbol.
  nexa::UniChar MapDigraph(nexa::UniChar c);
  // Whether the character ends a word.
  bool IsDelimiter(nexa::UniChar c) const;

  nexa::sLONG GetPosition() const { return fPosition; }
  void SetPosition(nexa::sLONG position) { fPosition = position; }
  nexa::sLONG GetLength() const { return nexa::sLONG(fText.size()); }
  const nexa::UniChar* GetText() const { return fText.data(); }

 private:
  std::u16string fText;
  nexa::sLONG fPosition = 0;
};

// Whether a word is a number: a hexadecimal "0x..." (when allowed), or an optional sign,
// digits, the separator and digits, an exponent after at least one integer digit.
bool IsNumberText(const nexa::VString& word, nexa::UniChar decimalSeparator, bool allowHex);
