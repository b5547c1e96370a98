#pragma once
// Builds the tokens of one line, then the token line itself. The buffer starts inside the
// object, so building a line usually allocates nothing but the line.
#include <cstdint>

#include "language/interpreter/TokenLine.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzFormulaBuilder : public nexa::VObject {
 public:
  static constexpr nexa::sLONG kInlineSize = 1024;

  VQzFormulaBuilder();
  ~VQzFormulaBuilder() override;
  VQzFormulaBuilder(const VQzFormulaBuilder&) = delete;
  VQzFormulaBuilder& operator=(const VQzFormulaBuilder&) = delete;

  // Appends a token given in its decoded layout (a real constant with its double at offset 4).
  // False leaves the buffer as it was: no memory, or a token without a size rule.
  bool AppendToken(const uint8_t* token);
  // A 2-byte token of kind 4 to 38 that carries nothing; false for the other kinds.
  bool AppendSimpleToken(uint8_t kind);
  bool AppendOperator(uint8_t code);
  bool AppendCommand(nexa::sLONG number);
  bool AppendFieldReference(nexa::sLONG table, nexa::sLONG field);
  bool AppendReal(double value);
  // Appends the token that stands at `start` of a token line as it stands there, `decoded` being
  // what NextToken read of it (a real constant is taken decoded).
  bool AppendTokenOfLine(const uint8_t* decoded, Handle line, nexa::sWORD start);
  // A string constant and a comment line: the text in the legacy character set, at most 255
  // bytes of whole characters.
  bool AppendString(const nexa::VString& text);
  bool AppendComment(const nexa::VString& text);
  void Clear() { fUsed = 0; }

  nexa::sLONG GetUsedLength() const { return fUsed; }
  const uint8_t* GetTokens() const { return fBuffer; }
  // A new token line (header, tokens, zero padding to 24 bytes) that the caller owns. Null when
  // it cannot be allocated, and when the tokens do not fit the line's signed 16-bit length:
  // such a line is refused, not wrapped. The builder is unchanged.
  Handle NewTokenHandle() const;

 private:
  uint8_t* fBuffer;
  nexa::sLONG fUsed = 0;
  nexa::sLONG fCapacity = kInlineSize;
  uint8_t fInline[kInlineSize];
};
