#include "design/CSQLParser.h"

#include "language/interpreter/TokenLine.h"

using namespace nexa;

CSQLParser::~CSQLParser() = default;

sLONG CSQLParser::Parse(sLONG defaultTable, const UniChar* text, sLONG length, uint8_t mode,
                        const ACommandEnabler* checker) {
  BeginParse(defaultTable, text, length, mode, checker);
  const VString line = (text && length > 0) ? VString(text, length) : VString();
  sLONG keywordLength = 0;
  if (StartsWithSQLKeyword(line, true, &keywordLength)) {
    // The rest of the End SQL line is not kept.
    fReader->SetPosition(keywordLength);
    Emit({kTokenEndSQL, 0});
  } else {
    VString sql;
    for (UniChar c = fReader->ReadChar(); c != 0; c = fReader->ReadChar()) sql.AppendUniChar(c);
    EmitTextChunks(kTokenSQLText, sql);
  }
  EndParse();
  return GetParseStatus();
}

sLONG CSQLParser::ParseString(sLONG defaultTable, const VString& text, uint8_t mode, const ACommandEnabler* checker) {
  return Parse(defaultTable, text.GetCPointer(), text.GetLength(), mode, checker);
}
