#pragma once
// A method or formula: its token lines, numbered from 1, and the format version they carry.
// The serialised form is the value of a stored method:
//   marker words 0x5645 0x5253 0x494F, version (12), the line count negated, then per line a
//   16-bit size s = data length + 18, the 16-byte header and the tokens, and the end token 08 00.
#include <cstdint>
#include <vector>

#include "platform/fundus/VObject.h"

class VQzTokens : public nexa::VRefCountable {
 public:
  using Line = std::vector<uint8_t>;

  VQzTokens(std::vector<Line> lines, nexa::sWORD version);

  nexa::sLONG CountLines() const { return nexa::sLONG(fLines.size()); }
  nexa::sWORD GetVersion() const { return fVersion; }
  // Line n (from 1); null outside.
  const Line* GetLine(nexa::sLONG n) const;
  bool AppendLine(Line line);
  // False for a number outside 1..count or an empty line.
  bool ReplaceLine(nexa::sLONG n, Line line);

  bool Serialize(std::vector<uint8_t>& out) const;

 private:
  ~VQzTokens() override;

  std::vector<Line> fLines;
  nexa::sWORD fVersion;
};

// A container with no lines and version 12.
VQzTokens* NewEmptyTokens();
// A 24-byte line: the header with version 12 and length 0.
VQzTokens::Line NewEmptyTokenLine();
// Reads a serialised form. Result codes: 0, -1 for data too short or a line that is empty or
// runs past the end (no lines are kept then). Null only when the data is null.
VQzTokens* NewTokensFromBlob(const void* data, size_t size, nexa::sWORD* outResult = nullptr);
