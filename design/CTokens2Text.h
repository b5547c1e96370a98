#pragma once
// The token printer: one token line (a line of a method, or a formula) back into one line of
// source text that the parser reads into the same tokens. Number mode writes commands,
// constants, plug-in commands, tables and fields with their numbers, which the parser prefers
// to the names, so that such text survives renaming.
#include <cstddef>
#include <cstdint>

#include "design/TokenTextEncoding.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class IQzDatabase;

class CTokens2Text : public nexa::VObject {
 public:
  // Options.
  static constexpr nexa::sLONG kCommentWritten = 2;
  static constexpr nexa::sLONG kNumberMode = 4;
  static constexpr nexa::sLONG kVirtualStructureNames = 8;
  static constexpr nexa::sLONG kContinuationMarks = 16;

  // `context` is the default table: its fields are written without their table. The token
  // line is not owned and must outlive the printer. The host database when none is given.
  CTokens2Text(Handle line, nexa::sLONG context, IQzDatabase* database, bool numberMode, bool continuationMarks);
  ~CTokens2Text() override;

  virtual void DebugDump(nexa::VString& out) const;
  void SetVirtualStructureNames(bool on);
  // Renders once; later calls do nothing.
  void Render();
  void GetText(nexa::VString& out);

 private:
  void RenderToken(const uint8_t* token);
  void RenderConstant(const uint8_t* token);
  void RenderComment(const nexa::VString& comment);
  void FieldReferenceText(const uint8_t* token, nexa::VString& out) const;
  void TableName(nexa::sLONG table, nexa::VString& out) const;
  // Appends a token's text, with a space first where the two would read as one symbol.
  void Append(const nexa::VString& text);
  void Append(const char* text) { Append(nexa::VString(text)); }

  nexa::VString fText;
  Handle fLine;
  nexa::sLONG fContext;
  IQzDatabase* fDatabase;
  nexa::sLONG fOptions = 0;
  bool fRendered = false;
  uint8_t fFirstKind = 8;
  TokenTextEncoding fEncoding{false};
};

// The written form of an operator code; empty for an unknown one.
const char* GetOperatorText(uint8_t code);

// Makes the printer the one that renders token lines for error messages (RenderTokenLine).
void InstallTokenLinePrinter();
