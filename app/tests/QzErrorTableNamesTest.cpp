// Error texts of the language that name a table ("^") name it as the current database has it;
// the printing errors have texts of their own.
#include <gtest/gtest.h>

#include <string>

#include "app/QzErrorTableNames.h"
#include "app/base/VQzLocalizationManager.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "platform/fundus/VString.h"
#include "runtime/IQzLanguageErrorContext.h"
#include "runtime/VErrorQz_generic.h"

namespace {

TEST(ErrorTableNames, TextsNameTheTableOfTheCurrentDatabase) {
  DatabaseCommandRunner db(R"(<base name="Names" uuid="5A1E0C0DE0000000000000000000E7A1">
  <table name="Invoice"><field name="number" type="4"/></table>
</base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto texts = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  ASSERT_EQ(texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources"), nexa::VE_OK);
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  const QzErrorPathHooks kept = GetErrorPathHooks();
  InstallErrorTableNames();
  const struct {
    nexa::sWORD code;
    nexa::sLONG table;
    const char* text;
  } cases[] = {
      {1003, 1, "The table Invoice cannot be printed while a printing is under way."},
      {1004, 1, "The command works only while a report prints or a form is entered."},
      {1007, 0, "There is no subtotal: no report is printing."},
      {1008, 0, "A print job cannot be opened or closed while a report prints."},
      {1009, 1, "This cannot change while a print job is open."},
      {71, 0, "This command works only in a method of a form that prints."},
      {81, 0, "The form does not exist."},
      {1001, 1, "The table Invoice does not exist."},
      {1001, 9, "The table ^ does not exist."},  // no such table: the mark stays
  };
  for (const auto& c : cases) {
    nexa::VString text;
    nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(c.code, c.table, nexa::VString(), -1))->GetErrorDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.text) << c.code << " " << c.table;
  }
  SetErrorPathHooks(kept);
  VQzLocalizationManager::SetApplicationManager(nullptr);
}

}  // namespace
