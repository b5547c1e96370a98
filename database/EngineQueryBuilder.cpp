#include "database/EngineQueryBuilder.h"

#include <cstring>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBLanguageExpression.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VCollator.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"

using nexa::CDBQzField;
using nexa::CDBQzQuery;
using nexa::CDBQzTable;
using nexa::DBQzValue;
using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VE_OK;

namespace {

// Operator codes of the formula tokens.
enum : uint8_t {
  kOpLower = 4, kOpGreater = 5, kOpEqual = 6, kOpNotEqual = 7, kOpAnd = 8, kOpOr = 9,
  kOpLowerOrEqual = 11, kOpGreaterOrEqual = 12, kOpKeyword = 17, kOpExcept = 18,
};

struct Token {
  std::vector<uint8_t> bytes;  // decoded layout (a real with its double at offset 4)
  uint8_t kind() const { return bytes[0]; }
  uint8_t op() const { return bytes.size() > 2 ? bytes[2] : 0; }
};

class FormulaReader {
 public:
  FormulaReader(VDBLanguageContext* context, sLONG count, ValueCell* cells, CDBQzTable* table)
      : fContext(context), fCount(count), fCells(cells), fTable(table) {}

  bool Decode(Handle line) {
    if (!line || !*line) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(*line);
    size_t size = size_t(GetHandleSizeOrZero(line));
    nexa::sWORD position = 0;
    for (;;) {
      nexa::sWORD before = position;
      const uint8_t* token = StepToken(data, size, &position);
      if (!token) break;
      nexa::sWORD after = before;
      const uint8_t* decoded = nullptr;
      NextToken(data, size, &decoded, &after);
      size_t length = decoded[0] == kTokenConstant && decoded[2] == kTokenReal ? 12 : size_t(position - before);
      fTokens.push_back({std::vector<uint8_t>(decoded, decoded + length)});
    }
    return true;
  }

  size_t Count() const { return fTokens.size(); }

  // The tokens of [start, end) joined by conjunctions at depth 0.
  bool AddFormula(CDBQzQuery& query, size_t start, size_t end) {
    if (start >= end) return false;
    int depth = 0;
    size_t partStart = start;
    size_t firstOpen = SIZE_MAX, matchingClose = SIZE_MAX;
    for (size_t i = start; i < end; ++i) {
      const Token& t = fTokens[i];
      if (t.kind() == kTokenOpenParenthesis) {
        if (depth == 0 && firstOpen == SIZE_MAX) firstOpen = i;
        ++depth;
      } else if (t.kind() == kTokenCloseParenthesis) {
        if (--depth < 0) return false;
        if (depth == 0 && matchingClose == SIZE_MAX) matchingClose = i;
      } else if (t.kind() == kTokenOperator && depth == 0 &&
                 (t.op() == kOpAnd || t.op() == kOpOr || t.op() == kOpExcept)) {
        if (query.OpenParenthesis() != VE_OK || !AddFormula(query, partStart, i) ||
            query.CloseParenthesis() != VE_OK)
          return false;
        auto conjunction = t.op() == kOpAnd ? nexa::DB_And : t.op() == kOpOr ? nexa::DB_Or : nexa::DB_Except;
        if (query.AddConjunction(conjunction) != VE_OK) return false;
        partStart = i + 1;
        firstOpen = matchingClose = SIZE_MAX;
      }
    }
    if (depth != 0 || partStart >= end) return false;
    if (firstOpen == partStart && matchingClose == end - 1) {
      return query.OpenParenthesis() == VE_OK && AddFormula(query, partStart + 1, end - 1) &&
             query.CloseParenthesis() == VE_OK;
    }
    return AddComparison(query, partStart, end);
  }

 private:
  VRefPtr<CDBQzField> ReadField(size_t i) const {
    const Token& t = fTokens[i];
    if (t.kind() != kTokenField || t.bytes.size() < 8) return nullptr;
    sLONG field = sLONG(nexa::sWORD(t.bytes[2] | (t.bytes[3] << 8)));
    sLONG table = sLONG(nexa::sWORD(t.bytes[4] | (t.bytes[5] << 8)));
    sLONG depth = sLONG(nexa::sWORD(t.bytes[6] | (t.bytes[7] << 8)));
    if (depth != 0) return nullptr;
    VRefPtr<CDBQzTable> owner;
    if (table == 0 || table == fTable->GetNumber())
      owner = VRefPtr<CDBQzTable>(fTable);
    else if (fTable->GetBase())
      owner = fTable->GetBase()->RetainTable(table);
    return owner ? owner->RetainField(field) : nullptr;
  }

  bool ReadConstant(const Token& t, DBQzValue& out) const {
    if (t.kind() != kTokenConstant) return false;
    const uint8_t* b = t.bytes.data();
    switch (t.op()) {
      case kTokenString: {
        nexa::VString text;
        if (!MacStringToVString(b + 5, b[4], text)) return false;
        out = DBQzValue::String(text);
        return true;
      }
      case kTokenReal: {
        double value;
        std::memcpy(&value, b + 4, sizeof value);
        out = DBQzValue::FromReal(value);
        return true;
      }
      case kTokenLongint: {
        int32_t value;
        std::memcpy(&value, b + 4, sizeof value);
        out = DBQzValue::Integer(value);
        return true;
      }
      case kTokenTime: {
        int32_t seconds;
        std::memcpy(&seconds, b + 4, sizeof seconds);
        out = DBQzValue::Duration(nexa::sLONG8(seconds) * 1000);
        return true;
      }
      case kTokenLong8: {
        int64_t value;
        std::memcpy(&value, b + 4, sizeof value);
        out = DBQzValue::Integer(value);
        return true;
      }
      case kTokenDate: {
        nexa::DBQzDate date;
        int16_t parts[3];
        std::memcpy(parts, b + 4, sizeof parts);
        date.day = parts[0];
        date.month = parts[1];
        date.year = parts[2];
        out = DBQzValue::Date(date);
        return true;
      }
      default: return false;
    }
  }

  static bool IsConstantToken(const Token& t) {
    switch (t.kind()) {
      case 0: case 2: case 4: case 5: case 6: case 9: case 13: case 24: case 25: case 26: case 33: case 34:
      case 35: case 36:
        return true;
      case 1: {
        sLONG code = t.bytes[2] | (t.bytes[3] << 8);
        static const sLONG allowed[] = {33, 34, 90, 91, 94, 95, 98, 99, 102, 114, 179, 180, 182, 187, 188, 214, 215, 230};
        if (code >= 8 && code <= 25) return true;
        for (sLONG a : allowed)
          if (a == code) return true;
        return false;
      }
      default: return false;
    }
  }

  Handle MakeLine(size_t start, size_t end) const {
    VQzFormulaBuilder builder;
    for (size_t i = start; i < end; ++i)
      if (!builder.AppendToken(fTokens[i].bytes.data())) return nullptr;
    return builder.NewTokenHandle();
  }

  bool EvaluateConstant(size_t start, size_t end, nexa::DBQzFieldKind kind, DBQzValue& out) const {
    for (size_t i = start; i < end; ++i)
      if (!IsConstantToken(fTokens[i])) return false;
    Handle line = MakeLine(start, end);
    VQzTokens* tokens = NewEmptyTokens();
    if (!line || !tokens || !fContext) {
      DisposeHandleIfAny(line);
      if (tokens) tokens->Release();
      return false;
    }
    tokens->AppendLine(line);
    ValueCell result{};
    result.type = VT_UNDEFINED;
    VDBQzTableProxy* proxy = GetTableProxy(fTable->GetNumber());
    nexa::sWORD err = VDBLanguageContext::ExecuteCode(fContext, tokens, proxy, nullptr, 0, &result, fCount, fCells);
    tokens->Release();
    bool done = err == 0 && ValueCellToEngineValue(&result, kind, out);
    ClearValueCell(&result);
    return done;
  }

  bool AddComparison(CDBQzQuery& query, size_t start, size_t end) {
    VRefPtr<CDBQzField> left = ReadField(start);
    size_t i = start + 1;
    nexa::DBQzOperator op = nexa::DB_Equal;
    bool readable = left && i < end && fTokens[i].kind() == kTokenOperator;
    if (readable) {
      uint8_t code = fTokens[i].op();
      bool doubled = i + 1 < end && fTokens[i + 1].kind() == kTokenOperator && fTokens[i + 1].op() == code;
      nexa::DBQzFieldKind kind = left->GetKind();
      switch (code) {
        case kOpLower: op = nexa::DB_Lower; break;
        case kOpGreater: op = nexa::DB_Greater; break;
        case kOpEqual: op = doubled ? nexa::DB_EqualStrict : nexa::DB_Equal; i += doubled; break;
        case kOpNotEqual: op = doubled ? nexa::DB_NotEqualStrict : nexa::DB_NotEqual; i += doubled; break;
        case kOpLowerOrEqual: op = nexa::DB_LowerOrEqual; break;
        case kOpGreaterOrEqual: op = nexa::DB_GreaterOrEqual; break;
        case kOpKeyword:
          op = nexa::DB_ContainsKeyword;
          readable = kind == nexa::DB_STRING || kind == nexa::DB_TEXT || kind == nexa::DB_PICTURE;
          break;
        default: readable = false;
      }
      ++i;
    }
    VRefPtr<CDBQzField> right;
    DBQzValue value;
    bool isValue = false;
    if (readable && i < end) {
      if (fTokens[i].kind() == kTokenField) {
        right = ReadField(i);
        readable = right && i + 1 == end;
      } else if (i + 1 == end && ReadConstant(fTokens[i], value)) {
        isValue = value.ConvertTo(left->GetKind(), value) || value.GetKind() == DBQzValue::kString;
      } else {
        isValue = EvaluateConstant(i, end, left->GetKind(), value);
      }
      readable = readable && (right || isValue);
    } else {
      readable = false;
    }
    if (readable) {
      VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
      bool joins = base && base->UsesJoinsForQueryByFormula();
      bool sameTable = right && right->GetTable() == left->GetTable();
      bool translated = false;
      if (!sameTable && base) {
        if (left->GetTable() == fTable)
          translated = isValue || joins;
        else
          translated = joins || (isValue && IsSubtableOfQueryTable(left->GetTable()));
      }
      if (translated)
        return (isValue ? query.AddCriterion(left.Get(), op, value) : query.AddFieldCriterion(left.Get(), op, right.Get())) ==
               VE_OK;
    }
    Handle line = MakeLine(start, end);
    if (!line) return false;
    auto expression = VRefPtr<VDBLanguageExpression>::Adopt(new VDBLanguageExpression(fContext, line, fCount, fCells));
    return query.AddExpression(expression.Get(), fTable->GetNumber()) == VE_OK;
  }

  bool IsSubtableOfQueryTable(const CDBQzTable* other) const {
    for (nexa::sWORD n = 1; n <= fTable->CountFields(); ++n) {
      VRefPtr<CDBQzField> field = fTable->RetainField(n);
      if (field && field->GetKind() == nexa::DB_SUBTABLE && field->GetSubtableTableNumber() == other->GetNumber())
        return true;
    }
    return false;
  }

  VDBLanguageContext* fContext;
  sLONG fCount;
  ValueCell* fCells;
  CDBQzTable* fTable;
  std::vector<Token> fTokens;
};

}  // namespace

VRefPtr<CDBQzQuery> BuildEngineQueryFromFormula(VDBLanguageContext* context, Handle tokenLine, sLONG parameterCount,
                                                ValueCell* parameters, CDBQzTable* table) {
  if (!table) return nullptr;
  FormulaReader reader(context, parameterCount, parameters, table);
  if (!reader.Decode(tokenLine)) return nullptr;
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(table->GetNumber());
  if (!reader.AddFormula(*query, 0, reader.Count())) return nullptr;
  return query;
}

VRefPtr<CDBQzQuery> BuildEngineQueryFromQueryLines(VDBLanguageContext* context, const VQueryLines& lines,
                                                   CDBQzTable* table) {
  if (!table) return nullptr;
  if (lines.GetFormula()) return BuildEngineQueryFromFormula(context, lines.GetFormula(), 0, nullptr, table);
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(table->GetNumber());
  for (sLONG n = 1; n <= lines.CountLines(); ++n) {
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD fieldNumber = 0;
    sLONG comparison = 0, conjunction = 0;
    DBQzValue value;
    lines.GetLine(n, &proxy, &fieldNumber, &comparison, &conjunction, &value);
    if (conjunction == 1) {
      if (n > 1 && query->AddConjunction(nexa::DB_And) != VE_OK) return nullptr;
    } else if (conjunction == 2 || conjunction == 3) {
      if (query->AddConjunction(conjunction == 2 ? nexa::DB_Or : nexa::DB_Except) != VE_OK) return nullptr;
    } else if (conjunction != 0) {
      return nullptr;
    }
    nexa::DBQzOperator op;
    if (comparison >= 1 && comparison <= 6) {
      op = nexa::DBQzOperator(12 + comparison);
    } else if (comparison == 10) {
      op = nexa::DB_ContainsKeyword;
    } else if (comparison == 7 || comparison == 8) {
      // "Contains": the value between wildcards.
      if (value.GetKind() == DBQzValue::kString) {
        nexa::UniChar wildcard = '@';
        if (nexa::VCollator* collator = context ? context->GetCollator() : nullptr) wildcard = collator->GetWildChar();
        nexa::VString pattern;
        pattern += wildcard;
        pattern += value.GetString();
        pattern += wildcard;
        value = DBQzValue::String(pattern);
      }
      op = comparison == 7 ? nexa::DB_Equal : nexa::DB_NotEqual;
    } else {
      return nullptr;  // no comparison of the engine for the code
    }
    VRefPtr<nexa::CDBQzTable> owner = proxy ? proxy->RetainEngineTable() : nullptr;
    VRefPtr<CDBQzField> field = owner ? owner->RetainField(fieldNumber) : nullptr;
    if (!field || query->AddCriterion(field.Get(), op, value) != VE_OK) return nullptr;
  }
  return query;
}

nexa::DBQzQueryOptions MakeQueryOptions(const VQuerySettings& destination, const nexa::CDBQzSet* filter,
                                        bool readOnly) {
  nexa::DBQzQueryOptions options;
  nexa::uBYTE mode = destination.GetSearchIn();
  options.filter = mode == kSearchIn_Selection || mode == kSearchIn_SelectionCombined ? filter : nullptr;
  options.limit = destination.GetRecordLimit();
  options.lockFirstRecord = !readOnly;
  options.collectLocked = destination.GetLockFound();
  bool combined = mode == kSearchIn_SelectionCombined || mode == kSearchIn_TableAddedToSelection;
  switch (destination.GetDestinationKind()) {
    case kQueryTo_CurrentSelection:
      options.resultKind = combined ? nexa::DB_ResultSelectionAndSet : nexa::DB_ResultSelection;
      options.wantsFirstRecord = true;
      break;
    case kQueryTo_NamedSet: options.resultKind = nexa::DB_ResultSet; break;
    case kQueryTo_NamedSelection:
      options.resultKind = combined ? nexa::DB_ResultSelectionAndSet : nexa::DB_ResultSelection;
      break;
    default: options.resultKind = combined ? nexa::DB_ResultCountAndSet : nexa::DB_ResultCount; break;
  }
  return options;
}

nexa::DBQzQueryOptions MakeDefaultQueryOptions(bool readOnly) {
  nexa::DBQzQueryOptions options;
  options.wantsFirstRecord = true;
  options.lockFirstRecord = !readOnly;
  return options;
}

nexa::DBQzRelationMode LanguageToEngineRelationMode(sLONG mode) {
  return mode == 2 ? nexa::DB_RelationManual : mode == 3 ? nexa::DB_RelationAutomatic : nexa::DB_RelationAsStructure;
}

sLONG EngineToLanguageRelationMode(nexa::DBQzRelationMode mode) {
  return mode == nexa::DB_RelationAutomatic ? 3 : mode == nexa::DB_RelationManual ? 2 : 1;
}

bool ValueCellToEngineValue(const ValueCell* cell, nexa::DBQzFieldKind kind, DBQzValue& out) {
  if (!cell) return false;
  DBQzValue raw;
  switch (cell->type) {
    case VT_BOOLEAN: raw = DBQzValue::Boolean(cell->u.boolean != 0); break;
    case VT_INTEGER: raw = DBQzValue::Integer(cell->u.integer); break;
    case VT_LONGINT: raw = DBQzValue::Integer(cell->u.longint); break;
    case VT_LONG8: raw = DBQzValue::Integer(cell->u.long8); break;
    case VT_REAL: raw = DBQzValue::FromReal(cell->u.real); break;
    case VT_TIME: raw = DBQzValue::Duration(nexa::sLONG8(cell->u.time) * 1000); break;
    case VT_DATE: {
      nexa::DBQzDate date;
      date.day = cell->u.date.day;
      date.month = cell->u.date.month;
      date.year = cell->u.date.year;
      raw = DBQzValue::Date(date);
      break;
    }
    default: {
      nexa::VString text;
      if (!IsTextValueType(cell->type) || !TextCellToString(cell, text)) return false;
      raw = DBQzValue::String(text);
    }
  }
  // Text stays text for the engine's own comparison (patterns and collation).
  if (raw.GetKind() == DBQzValue::kString && (kind == nexa::DB_STRING || kind == nexa::DB_TEXT)) {
    out = raw;
    return true;
  }
  return raw.ConvertTo(kind, out);
}

// A language cell of the value, typed as the field's kind asks.
void EngineValueToValueCell(const nexa::DBQzValue& value, nexa::DBQzFieldKind kind, ValueCell* out) {
  switch (value.GetKind()) {
    case DBQzValue::kBoolean:
      out->type = VT_BOOLEAN;
      out->u.boolean = value.GetBoolean();
      break;
    case DBQzValue::kInteger:
      if (kind == nexa::DB_LONG8) {
        out->type = VT_LONG8;
        out->u.long8 = value.GetInteger();
      } else if (kind == nexa::DB_REAL || kind == nexa::DB_FLOAT) {
        out->type = VT_REAL;
        out->u.real = double(value.GetInteger());
      } else {
        out->type = VT_LONGINT;
        out->u.longint = sLONG(value.GetInteger());
      }
      break;
    case DBQzValue::kReal:
      out->type = VT_REAL;
      out->u.real = value.GetReal();
      break;
    case DBQzValue::kDuration:
      out->type = VT_TIME;
      out->u.time = sLONG(value.GetDuration() / 1000);
      break;
    case DBQzValue::kDate: {
      nexa::DBQzDate date = value.GetDate();
      out->type = VT_DATE;
      out->u.date = {date.day, date.month, date.year};
      break;
    }
    case DBQzValue::kString: StringToTextCell(value.GetString(), out); break;
    default: out->type = VT_UNDEFINED; break;
  }
}
