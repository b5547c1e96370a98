#pragma once
// The parser of the lines between Begin SQL and End SQL: every line is SQL text kept as
// written, except the End SQL line.
#include "design/CParser.h"

class CSQLParser : public CParser {
 public:
  using CParser::CParser;
  ~CSQLParser() override;

  nexa::sLONG Parse(nexa::sLONG defaultTable, const nexa::UniChar* text, nexa::sLONG length, uint8_t mode = 0,
                    const ACommandEnabler* checker = nullptr) override;
  nexa::sLONG ParseString(nexa::sLONG defaultTable, const nexa::VString& text, uint8_t mode = 0,
                          const ACommandEnabler* checker = nullptr) override;
};
