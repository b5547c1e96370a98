#include "ui/dialogs/FormulaEditorDialog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/QueryFiles.h"
#include "database/NativeMethodRegistry.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VMethodInfo.h"
#include "design/VMethodListIterator.h"
#include "lists/VTree.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/CParser.h"
#include "design/MethodChecks.h"
#include "language/interpreter/ACommandEnabler.h"
#include "language/interpreter/TokenLine.h"
#include "platform/fundus/VFilePath.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const char kFormulaVariable[] = "vFormula";
const char kMessageVariable[] = "vMessage";

// The formula's extension, whatever the name chosen had.
std::string WithFormulaExtension(std::string path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot) : "";
  for (char& c : extension) c = char(std::tolower(uint8_t(c)));
  if (extension == ".qfr") return path;
  if (!extension.empty()) path.resize(dot);
  return path + ".qfr";
}

// The editor of one formula: checked after every edit and click, OK only while it reads.
class VEditCalcDelegate : public IQzDialogDelegate {
 public:
  VEditCalcDelegate(sLONG table, IQzDatabase* database) : fTable(table), fDatabase(database) {}
  const VString& GetFormula() const { return fFormula; }
  void DialogCreated(VQzDialog* dialog) override { dialog->SetLongVariable(VString("nfe_table"), fTable); }
  void DialogOpened(VQzDialog* dialog) override { Check(dialog); }
  void ObjectEvent45(VQzDialog* dialog, VFormObject*) override { Check(dialog); }
  void ObjectDataChanged(VQzDialog* dialog, VFormObject*) override { Check(dialog); }
  void ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) override {
    if (name.EqualToString(VString("bSave"))) Save(dialog);
    if (name.EqualToString(VString("bLoad"))) Load(dialog);
    Check(dialog);
  }
  bool CanAccept(VQzDialog* dialog) override { return Check(dialog); }

 private:
  bool Check(VQzDialog* dialog) {
    VString text, message;
    dialog->GetTextVariable(VString(kFormulaVariable), text);
    const bool ok = CheckFormulaText(fTable, text, fFormula, message, fDatabase);
    dialog->SetTextVariable(VString(kMessageVariable), message);
    dialog->SetObjectEnabled(VString("bOK"), false, ok);
    dialog->MarkVariablesChanged();
    return ok;
  }
  void Save(VQzDialog* dialog) {
    VString text;
    dialog->GetTextVariable(VString(kFormulaVariable), text);
    std::string bytes;
    if (!FormulaFileBytes(text, bytes)) return;
    VString name;
    GetLocalizedStringOrDefault(name, VString("MyFormula"), "My Formula");
    name.AppendCString(".qfr");
    std::vector<VFilePath> paths;
    if (!ShowFileDialog(VFilePath(), name, VString("qfr"), VString(), kFileDialogSave, paths, 0) || paths.empty()) return;
    const std::string path = WithFormulaExtension(paths.front().GetPosixPathUTF8());
    if (!WriteFileReplacing(path, bytes)) ShowAlert(VString("The formula could not be saved in ").AppendString(VString(path)), 0);
  }
  void Load(VQzDialog* dialog) {
    std::vector<VFilePath> paths;
    if (!ShowFileDialog(VFilePath(), VString(), VString("qfr"), VString(), 0, paths, 0) || paths.empty()) return;
    std::ifstream in(paths.front().GetPosixPathUTF8(), std::ios::binary);
    if (!in) {
      ShowAlert(VString("The formula file could not be read."), 0);
      return;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A file whose count does not match its bytes is no formula file: nothing changes.
    VString text;
    if (FormulaFromFileBytes(bytes.str(), text)) dialog->SetTextVariable(VString(kFormulaVariable), text);
  }

  sLONG fTable;
  IQzDatabase* fDatabase;
  VString fFormula;
};

// The array a pointer parameter points to made of the values: emptied, of the type, then filled.
template <class T, class Append>
void FillPointedArray(CommandCall& call, sLONG n, uint8_t type, const std::vector<T>& values, Append append) {
  VariableReference reference;
  VDBLanguageContext* language = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!language || !GetPointerParameter(call, n, &reference) || !reference.isVariable) return;
  VRefPtr<VDataSource> source =
      VRefPtr<VDataSource>::Adopt(new VDataSource_variable(language, reference, kDataSourceConvert));
  VDataSource_array array(source.Get());
  if (array.EnsureArrayKind(type, 0) != 0) return;
  if (const sLONG old = array.GetCount(); old > 0) array.DeleteElements(1, old);
  for (const T& value : values) append(array, value);
}

}  // namespace

VQzDatabase* FormDatabase(VQzDialog* dialog) {
  VDBLanguageContext* context = dialog->GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  VQzDatabase* database = root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr;
  return database ? database : GetDialogDatabase();
}

bool CheckFormulaText(sLONG table, const VString& text, VString& outFormula, VString& outMessage,
                      IQzDatabase* database) {
  outFormula.Clear();
  outMessage.Clear();
  if (text.IsEmpty()) {
    outMessage = VString("The formula is empty.");
    return false;
  }
  CParser parser(true, database);
  const sLONG status = parser.ParseString(table, text, 1, &GetCommandEnabler());
  // A word that is no name the formula may use (unknown, or refused to users) computes nothing.
  for (sLONG i = 0; i < parser.GetTokenCount(); ++i) {
    const CToken* token = parser.GetToken(i);
    if (token && !token->fRecord.empty() && token->fRecord[0] == kTokenUnrecognisedText) {
      outMessage = VString("The formula uses a name it may not call");
      const sLONG end = std::min(token->fTrimmedEnd, text.GetLength());
      if (token->fStart >= 0 && end > token->fStart) {
        outMessage += VString(": ");
        outMessage += VString(text.GetCPointer() + token->fStart, end - token->fStart);
      }
      outMessage += VString(".");
      return false;
    }
  }
  if (status == kParseNameRefused) {
    outMessage = VString("The formula uses a name it may not call.");
    return false;
  }
  VString problem;
  // The line check names what does not read: brackets, keywords, unknown or refused names.
  // The shape check names an expression that stops short ("[T]f>") or runs on past its end.
  if (status != kParseOK || parser.CheckLine(problem, 0, nullptr, false) ||
      !CheckStatementShape(parser, problem, true)) {
    outMessage = problem.IsEmpty() ? VString("The formula cannot be read.") : problem;
    return false;
  }
  parser.GetText(outFormula, true);
  return true;
}

bool EditFormulaText(sLONG table, VString& ioText, IQzDatabase* database) {
  VEditCalcDelegate delegate(table, database);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("Calc Editor"), &delegate, false);
  if (!dialog) return false;
  // The form's methods list the commands through the editor's routine while it is open.
  StNativeMethodRegistration routines(FormDatabase(dialog),
                                      {{"C_GET_COMMAND_LIST", &GetCommandListNativeMethod}});
  auto methods = VRefPtr<VTree>::Adopt(new VTree);
  FillRoutineList(*methods, VQzDatabase::GetCurrentDatabase(), 3);
  dialog->SetLongVariable(VString("tRoutines"), methods->GetListRef());
  dialog->SetTextVariable(VString(kFormulaVariable), ioText);
  dialog->MarkVariablesChanged();
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  if (accepted) ioText = delegate.GetFormula();
  return accepted;
}

bool EditFormulaHandle(sLONG table, Handle& ioFormula, sLONG flags) {
  const bool virtualStructure = (flags & kFormulaEditorVirtualStructure) != 0;
  VString text;
  TokensToText(table, ioFormula, text, virtualStructure);
  if (!EditFormulaText(table, text)) return false;
  Handle edited = ParseFormulaText(table, text, nullptr, false, virtualStructure);
  if (!edited) return false;
  DisposeHandleIfAny(ioFormula);
  ioFormula = edited;
  return true;
}

Handle NewFormulaFromEditor(VDBQzTableProxy* table) {
  Handle formula = nullptr;
  if (!EditFormulaHandle(table ? table->GetTableNumber() : 0, formula)) return nullptr;
  return formula;
}

void FillRoutineList(VTree& list, VQzDatabase* database, sLONG kind) {
  list.RemoveAllItems(true, false, true, false, 1);
  if (!database) return;
  for (VMethodListIterator method(database, false); method.GetCurrent(); method.Next()) {
    VMethodInfo* info = method.GetCurrent();
    VString name;
    info->GetName(name);
    if (info->IsUsable(kind == 4) && GetCommandEnabler().IsMethodAllowed(name)) list.AppendItem(name, info->GetIdentifier());
  }
}

void GetCommandListNativeMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const VLegacyLanguage& catalog = VLegacyLanguage::Get();
  std::vector<VString> names, themes;
  std::vector<sLONG> numbers;
  for (sLONG command = 1; command <= catalog.CountCommands(); ++command) {
    VString name;
    catalog.GetCommandName(command, name);
    if (name.IsEmpty()) continue;
    names.push_back(name);
    numbers.push_back(command);
  }
  for (sLONG theme = 1; theme <= catalog.CountThemes(); ++theme) {
    VString name;
    catalog.GetThemeName(theme, name);
    themes.push_back(name);
  }
  FillPointedArray(call, 1, VT_ARRAY_UNITEXT, names, [](VDataSource_array& a, const VString& t) { a.AppendText(t); });
  FillPointedArray(call, 2, VT_ARRAY_LONGINT, numbers, [](VDataSource_array& a, sLONG v) { a.AppendLong(v); });
  FillPointedArray(call, 3, VT_ARRAY_UNITEXT, themes, [](VDataSource_array& a, const VString& t) { a.AppendText(t); });
}
