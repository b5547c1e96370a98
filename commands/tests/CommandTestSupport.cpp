#include "commands/tests/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "commands/VQzCommandDispatcher.h"
#include "design/CParser.h"
#include "design/MethodText.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/ValueConversions.h"
#include "platform/components/VZipComponent.h"
#include "platform/components/VSVGComponent.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/tagwork/VLocalizationManager.h"

using nexa::VString;

namespace {
// SQLite's process settings, made as program start makes them, before any test opens a data file.
const bool kSQLiteConfigured = (nexa::DBQzConfigureSQLite(), true);
}  // namespace

void InstallShippedCatalog() {
  static bool done = [] {
    const std::string resources = std::string(QzTestSourceFolder()) + "/app/Resources";
    auto localizer = nexa::VRefPtr<nexa::VLocalizationManager>::Adopt(new nexa::VLocalizationManager(1033));
    localizer->LoadDefaultLocalizationFolders(resources);
    EXPECT_TRUE(VLegacyLanguage::Get().Init(localizer.Get(), false, resources));
    InstallCommandDispatcher();
    nexa::RegisterZipComponent();
    nexa::RegisterSVGComponent();
    return true;
  }();
  (void)done;
}

CommandTextRunner::CommandTextRunner() {
  InstallShippedCatalog();
  CParser::SetHostDatabase(&fDatabase);
  Define("OnErr", "vError:=Error");
  fContext.SetErrorHandlerName(VString("OnErr"));
}

CommandTextRunner::~CommandTextRunner() { CParser::SetHostDatabase(nullptr); }

bool CommandTextRunner::Define(const char* name, const std::string& text) {
  if (VMethodInfo* known = fDatabase.RetainMethodInfoByName(VString(name))) {
    known->Release();
  } else {
    fDatabase.AddMethod(VString(name));
  }
  nexa::sWORD result = 0;
  VQzTokens* tokens = NewTokensFromText(0, VString(text.c_str()), &fDatabase, &result);
  EXPECT_NE(tokens, nullptr) << text;
  if (!tokens) return false;
  fContext.DefineMethod(VString(name), tokens);
  tokens->Release();
  return true;
}

double CommandTextRunner::Run(const std::string& text) {
  if (!Define("Script", "vError:=0\r" + text)) return -1;
  nexa::sWORD status = fContext.RunMethod(VString("Script"), 0, nullptr);
  return status ? status : Number("vError");
}

std::string CommandTextRunner::Text(const char* name) {
  ValueCell cell;
  VString text;
  if (fContext.CopyVariable(1, VString(name), &cell)) {
    TextCellToString(&cell, text);
    ClearValueCell(&cell);
  }
  return text.ToUTF8();
}

double CommandTextRunner::Number(const char* name) {
  ValueCell cell;
  double value = 0;
  if (fContext.CopyVariable(1, VString(name), &cell)) {
    ValueCellToReal(&cell, &value, true);
    ClearValueCell(&cell);
  }
  return value;
}

DateRecord CommandTextRunner::Date(const char* name) {
  ValueCell cell;
  DateRecord date{0, 0, 0};
  if (fContext.CopyVariable(1, VString(name), &cell)) {
    if (cell.type == VT_DATE) date = cell.u.date;
    ClearValueCell(&cell);
  }
  return date;
}

void CommandTextRunner::SetText(const char* name, const std::string& value) {
  std::string pname(1, char(std::strlen(name)));
  pname += name;
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  StringToTextCell(VString(value.c_str()), &cell);
  fContext.SetVariable(1, reinterpret_cast<const uint8_t*>(pname.data()), 0, &cell, 0);
  ClearValueCell(&cell);
}
