#pragma once
// The method editor window: one project method's code in a code editor area, coloured, folded
// and completed as it is typed, with break points set in the gutter; the code is stored when
// the window closes (or on Ctrl+S) together with the window's rectangle and the editor state.
#include <functional>
#include <memory>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"

class CodeEditorDocument;
class VQzDatabase;
class VQzTokens;

// The tokens a method's typed text is stored as: null unless the whole text tokenized (a text
// over the line limit is refused, not cut). `outResult` gets the conversion's result code.
VQzTokens* NewMethodTokensToStore(const nexa::VString& text, nexa::sWORD* outResult = nullptr);

class MethodEditorWindow {
 public:
  // Why the window ended.
  enum class Outcome { Saved, Unchanged, NotStored };

  // Opens the project method of that name of the database; null (with the reason in
  // `outError`) when there is none or its code cannot be read. `closed` hears the window end.
  static MethodEditorWindow* Open(VQzDatabase* database, const nexa::VString& methodName,
                                  std::function<void(Outcome)> closed, nexa::VString* outError = nullptr);
  ~MethodEditorWindow();

  // What closing does: the code stored when it changed, the window's rectangle and the editor
  // state stored, the window closed; then the editor is deleted. `closed` is not told.
  Outcome CloseAndStore();
  // Tokenizes and stores the text when it changed and may be stored; false when it does not
  // tokenize (nothing stored).
  bool Save();
  CodeEditorDocument& GetDocument();
  nexa::VWindow GetWindow() const;
  bool IsModified() const;

  struct Impl;

 private:
  explicit MethodEditorWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> fImpl;
};
