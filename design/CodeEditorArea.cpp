#include "design/CodeEditorArea.h"

#include <algorithm>

#include "database/IQzDatabase.h"
#include "design/CParser.h"
#include "language/interpreter/TokenLine.h"

using nexa::sLONG;

sLONG ReadTokenRecord16(const std::vector<uint8_t>& record, size_t at) {
  return at + 1 < record.size() ? sLONG(int16_t(uint16_t(record[at] | (record[at + 1] << 8)))) : 0;
}

sLONG GetTokenStyle(const std::vector<uint8_t>& record, IQzDatabase* database) {
  if (record.empty()) return 0;
  switch (record[0]) {
    case kTokenCommand: case kTokenBeginSQL: case kTokenEndSQL:
      return kCodeCommandStyle;
    case kTokenField: {
      const sLONG field = ReadTokenRecord16(record, 2), table = ReadTokenRecord16(record, 4);
      if (table == 0) return 1;
      const IQzTableProxy* proxy = database ? database->GetTableProxy(table) : nullptr;
      return proxy && proxy->FieldExists(field) ? 1 : 2;
    }
    case kTokenProcessVariable: case kTokenMemberName:
      return 3;
    case kTokenMethod:
      return 4;
    case kTokenParameter:
      return 11;
    case kTokenWhile: case kTokenEndWhile: case kTokenIf: case kTokenElse: case kTokenEndIf: case kTokenCaseOf:
    case kTokenCaseBranch: case kTokenEndCase: case kTokenFor: case kTokenEndFor: case kTokenRepeat:
    case kTokenUntil:
      return 6;
    case kTokenPluginCommand:
      return 7;
    case kTokenComment:
      return kCodeCommentStyle;
    case kTokenLocalVariable:
      return 10;
    case kTokenUnrecognisedText:
      return 8;
    case kTokenInterprocessVariable:
      return 12;
    case kTokenNamedConstant:
      return 13;
    case kTokenSQLText:
      return 14;
    default:
      return 0;
  }
}

std::vector<nexa::uBYTE> GetLineStyles(const nexa::VString& line, IQzDatabase* database) {
  std::vector<nexa::uBYTE> styles(size_t(line.GetLength()), 0);
  CParser parser(true, database);
  parser.ParseString(0, line);
  for (sLONG t = 0; t < parser.GetTokenCount(); ++t) {
    const CToken* token = parser.GetToken(t);
    const sLONG from = std::max<sLONG>(token->fStart, 0), to = std::min<sLONG>(token->fEnd, line.GetLength());
    for (sLONG i = from; i < to; ++i) styles[size_t(i)] = nexa::uBYTE(GetTokenStyle(token->fRecord, database));
  }
  return styles;
}


void CodeEditorStyles::SetStyle(sLONG index, bool bold, bool italic, bool underline, nexa::uBYTE red,
                                nexa::uBYTE green, nexa::uBYTE blue) {
  fStyles[index] = Style{bold, italic, underline, nexa::VColor(red, green, blue)};
}

const CodeEditorStyles::Style* CodeEditorStyles::GetStyle(sLONG index) const {
  auto found = fStyles.find(index);
  return found == fStyles.end() ? nullptr : &found->second;
}

void CodeEditorArea::SetMatchingParenthesisStyle(sLONG style) {
  if (style >= MethodEditorPreferences::kParenthesisNone && style <= MethodEditorPreferences::kParenthesisBackColor)
    fParenthesisStyle = style;
}

void CodeEditorArea::SetColor(sLONG index, const nexa::VColor& color) {
  if (index >= 0 && index < MethodEditorPreferences::kColorCount) fColors[index] = color;
}

nexa::VColor CodeEditorArea::GetColor(sLONG index) const {
  return index >= 0 && index < MethodEditorPreferences::kColorCount ? fColors[index] : nexa::VColor();
}
