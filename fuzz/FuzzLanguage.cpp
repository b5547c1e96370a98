#include "fuzz/FuzzLanguage.h"

#include <cstdlib>

#include "design/CParser.h"
#include "design/VInMemoryDatabase.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

VInMemoryDatabase& QzFuzzLanguageStructure() {
  static VInMemoryDatabase* structure = [] {
    UseFixedInternationalSettings();
    if (!LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources")) std::abort();
    auto* db = new VInMemoryDatabase;
    VInMemoryTable* customers = db->AddTable(1, VString("Customers"));
    customers->AddField(1, VString("ID"));
    customers->AddField(2, VString("Name"));
    customers->AddField(3, VString("City"));
    VInMemoryTable* invoices = db->AddTable(2, VString("Invoices"));
    invoices->AddField(1, VString("Number"));
    invoices->AddField(2, VString("Total"));
    invoices->AddField(3, VString("Lines"), true)->AddField(1, VString("Product"));
    db->AddMethod(VString("Compute Total"));
    VInMemoryDatabase::MethodOptions web;
    web.actionURL = true;
    db->AddMethod(VString("Web Entry"), web);
    CParser::SetHostDatabase(db);
    return db;
  }();
  return *structure;
}
