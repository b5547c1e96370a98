#pragma once
// The SQL of a method's Begin SQL ... End SQL blocks, checked when the method is built: each
// block's text must read as the SQL engine reads it, statement by statement, against the
// structure's tables and fields, with references to variables and fields where values go.
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class IQzDatabase;
class SQLBlockCatalog;
struct MethodSourceError;

class SQLBlockCheck {
 public:
  explicit SQLBlockCheck(IQzDatabase* database);
  ~SQLBlockCheck();

  // The line (from 1) that begins a block.
  void Begin(nexa::sLONG line);
  bool IsInBlock() const { return fFirstLine > 0; }
  // A line inside a block: its SQL text, or the End SQL line that ends the block and has its
  // text checked; the problems go into errors. False for a line outside any block.
  bool TakeLine(const nexa::VString& text, nexa::sLONG line, std::vector<MethodSourceError>& errors);
  // The end of the method: a block that is still open is a problem.
  void Finish(std::vector<MethodSourceError>& errors);

 private:
  void CheckBlock(std::vector<MethodSourceError>& errors);
  // The method's line of an offset of the block's text (UTF-16 units).
  nexa::sLONG LineAt(const nexa::VString& text, nexa::sLONG offset) const;
  // ": " and that range of the text, or nothing without a range.
  static std::string Excerpt(const nexa::VString& text, nexa::sLONG start, nexa::sLONG end);

  IQzDatabase* fDatabase;
  std::unique_ptr<SQLBlockCatalog> fCatalog;
  nexa::sLONG fFirstLine = 0;  // the Begin SQL line; 0 outside a block
  std::vector<nexa::VString> fLines;
};
