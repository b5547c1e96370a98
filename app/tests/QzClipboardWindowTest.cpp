// The clipboard window: one at most, reached through the command posted to the front process.
#include "app/QzClipboardWindow.h"

#include <gtest/gtest.h>

#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "forms/input/DialQzRec.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Clip" uuid="5A1E0C0DE0000000000000000000C11B">
  <table name="Note"><field name="text" type="10" limiting_length="40"/></table>
</base>)";

class ClipboardWindow : public DialogSessionTest {
 protected:
  void SetUp() override { OpenDialogSession(kStructure); }
  void TearDown() override { CloseDialogSession(); }
};

TEST_F(ClipboardWindow, ItsCommandShowsOneWindowAndShowingItAgainBringsThatOneToTheFront) {
  EXPECT_EQ(VQzDialog::FindDialogByWindowTag(kClipboardCommand), nullptr);
  // The command the front process is posted, handled as the application handles its commands.
  InstallClipboardCommand(true);
  auto command = VRefPtr<VQzCommand>::Adopt(new VQzCommand(kClipboardCommand, 0, 0, -1));
  auto posted = VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get()));
  EXPECT_TRUE(posted->HandleOnce());
  InstallClipboardCommand(false);
  VQzDialog* first = VQzDialog::FindDialogByWindowTag(kClipboardCommand);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsVisible());

  ShowClipboardWindow();
  VQzDialog* second = VQzDialog::FindDialogByWindowTag(kClipboardCommand);
  EXPECT_EQ(second, first);
  if (second) second->Release();
  // Other commands are not its own.
  auto other = VRefPtr<VQzCommand>::Adopt(new VQzCommand(0x41424F55, 0, 0, -1));
  EXPECT_FALSE(HandleClipboardCommand(other.Get()));
  EXPECT_FALSE(HandleClipboardCommand(nullptr));

  // Its button ends it; the next event of its window closes it.
  first->Accept();
  DialQzRec* record = first->GetRecord();
  first->Release();
  CallDialogRecordCallback(record, nullptr);
  EXPECT_EQ(VQzDialog::FindDialogByWindowTag(kClipboardCommand), nullptr);
}

}  // namespace
