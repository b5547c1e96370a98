#pragma once
// The language's syntax services for the code editor: colouring a statement, block folding and
// structure errors, word extents, comments and character classes, the break point bridge. One
// object serves every code editor document of the application; each call names its document,
// whose params give the method's database and default table.
#include <functional>
#include <memory>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "platform/components/ICodeEditorDocument.h"
#include "platform/fundus/VObject.h"

class IQzDatabase;
class MethodEditorPreferences;
class VLegacyLanguageSyntax;

// What a code editor document carries for the syntax services.
class VLegacyLanguageSyntaxParams : public nexa::VObject, public ISyntaxParams {
 public:
  VLegacyLanguageSyntaxParams(nexa::VObject* editorArea, VCodeDescriptor* code, nexa::sLONG option,
                              nexa::sLONG defaultTable, IQzDatabase* database);
  ~VLegacyLanguageSyntaxParams() override;

  void Dispose() override { delete this; }
  void SetCodeReference(VCodeDescriptor* code);
  VCodeDescriptor* GetCodeReference() const { return fCode.Get(); }
  nexa::VObject* GetEditorArea() const { return fEditorArea; }
  nexa::sLONG GetOption() const { return fOption; }
  IQzDatabase* GetDatabase() const { return fDatabase; }
  nexa::sLONG GetDefaultTable() const { return fDefaultTable; }
  bool IsBusy() const { return fBusy; }
  void SetBusy(bool busy) { fBusy = busy; }

 private:
  nexa::VObject* fEditorArea;
  nexa::VRefPtr<VCodeDescriptor> fCode;
  nexa::sLONG fOption;
  IQzDatabase* fDatabase;
  nexa::sLONG fDefaultTable;
  bool fBusy = false;
};

// What the break point bridge asks of a debugger: the breaks of one method by line.
class ISyntaxBreakpoints {
 public:
  // Adds a break on the line (nothing when one is there); its identifier, 0 when none.
  virtual nexa::sLONG AddBreakAtLine(VCodeDescriptor* code, nexa::sLONG line) = 0;
  virtual void RemoveBreakAtLine(VCodeDescriptor* code, nexa::sLONG line) = 0;
  // Whether the break is active; false for no such break.
  virtual bool GetBreakState(VCodeDescriptor* code, nexa::sLONG identifier) const = 0;
  // False for an identifier that names no break.
  virtual bool SetBreakLine(VCodeDescriptor* code, nexa::sLONG identifier, nexa::sLONG line) = 0;
  // Lines from `line` on moved by `delta`.
  virtual void ShiftBreaks(VCodeDescriptor* code, nexa::sLONG line, nexa::sLONG delta) = 0;
  virtual void Refresh(VCodeDescriptor* code) = 0;

 protected:
  virtual ~ISyntaxBreakpoints() = default;
};

// The services for the SQL text of a method (between Begin SQL and End SQL).
class ISQLSyntaxServices {
 public:
  virtual void ColorizeLine(ICodeEditorDocument& document, nexa::sLONG line) = 0;
  virtual bool IsBlockLine(ICodeEditorDocument& document, nexa::sLONG line) = 0;
  virtual void ComputeFolding(ICodeEditorDocument& document) = 0;

 protected:
  virtual ~ISQLSyntaxServices() = default;
};


class VLegacyLanguageSyntax : public nexa::VObject {
 public:
  // Line kinds of the document beside the token kinds.
  static constexpr nexa::sLONG kSQLLineKind = 39, kContinuedLineKind = 61;
  static constexpr nexa::sLONG kFirstErrorKind = 42, kLastErrorKind = 60;

  explicit VLegacyLanguageSyntax(MethodEditorPreferences* settings = nullptr);
  ~VLegacyLanguageSyntax() override;

  // The application's services.
  static VLegacyLanguageSyntax& Get();

  // Pushes the style table into the document.
  void AttachDocument(ICodeEditorDocument& document);
  void PushStyles(ICodeEditorDocument& document) const;
  void ColorizeLine(ICodeEditorDocument& document, nexa::sLONG line, bool flag);
  // Every line coloured, then folded.
  void ColorizeAll(ICodeEditorDocument& document);
  nexa::sLONG GetTabWidth() const;
  bool IsBlockLine(ICodeEditorDocument& document, nexa::sLONG line);
  void ComputeFolding(ICodeEditorDocument& document);
  bool GetWordRange(ICodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position, nexa::sLONG& outStart,
                    nexa::sLONG& outLength, bool namesWithSpaces) const;
  bool SelectWordAt(ICodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position, bool flag) const;
  static bool IsCommentOrBlankLine(const nexa::VString& text);
  static void ToggleLineComment(nexa::VString& text, bool comment);
  bool IsValidationChar(nexa::UniChar c) const;
  static bool IsBraceChar(ICodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position, nexa::UniChar c);

  // The break point bridge; nothing happens without breakpoints or a code reference.
  void SetBreakpoints(ISyntaxBreakpoints* breakpoints) { fBreakpoints = breakpoints; }
  void AddBreakpointAtLine(ICodeEditorDocument& document, nexa::sLONG line, nexa::sLONG& outIdentifier,
                           bool& outState);
  void RemoveBreakpointAtLine(ICodeEditorDocument& document, nexa::sLONG line);
  void UpdateBreakpointLines(ICodeEditorDocument& document, const std::vector<nexa::sWORD>& identifiers,
                             const std::vector<nexa::sLONG>& lines);
  // False while another break point operation runs.
  bool ShiftBreakpoints(ICodeEditorDocument& document, nexa::sLONG line, nexa::sLONG delta);
  // Asks the listener (which sets the handled flag) to edit the break; outputs its state.
  bool EditBreakpoint(ICodeEditorDocument& document, nexa::sLONG identifier, bool& outState);
  void SetBreakpointListener(std::function<void(nexa::sLONG, bool*)> listener) { fBreakListener = std::move(listener); }

  void SetSQLServices(ISQLSyntaxServices* services) { fSQL = services; }
  MethodEditorPreferences& GetSettings() const { return *fSettings; }

 private:
  // The statement the line is part of: its joined text without backslashes, first line, count.
  struct Statement;
  Statement GatherStatement(ICodeEditorDocument& document, nexa::sLONG line, bool& outColourNext) const;

  MethodEditorPreferences* fSettings;
  ISQLSyntaxServices* fSQL = nullptr;
  ISyntaxBreakpoints* fBreakpoints = nullptr;
  std::function<void(nexa::sLONG, bool*)> fBreakListener;
};
