// The clipboard window: one at most, reached through the command posted to the front process.
#include "app/QzClipboardWindow.h"

#include <gtest/gtest.h>

#include <vector>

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

// A handler of the program's that was installed before the clipboard's: it hears every command
// that is not the clipboard's.
std::vector<uLONG> gHeardBefore;
bool HandlerBefore(VQzCommand* command) {
  gHeardBefore.push_back(command->code);
  return true;
}

TEST_F(ClipboardWindow, ItsHandlerPassesOtherCommandsOnAndGivesTheEarlierHandlerBack) {
  const VQzEvent::CommandHandler saved = VQzEvent::GetCommandHandler();
  VQzEvent::SetCommandHandler(HandlerBefore);
  gHeardBefore.clear();
  InstallClipboardCommand(true);
  const auto handle = [](uLONG code) {
    auto command = VRefPtr<VQzCommand>::Adopt(new VQzCommand(code, 0, 0, -1));
    return VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get()))->HandleOnce();
  };
  // Another command reaches the handler behind; the clipboard's own does not.
  EXPECT_TRUE(handle(0x41424F55));
  EXPECT_TRUE(handle(kClipboardCommand));
  EXPECT_EQ(gHeardBefore, std::vector<uLONG>{0x41424F55});
  // Installed twice, it is still one link of the chain.
  InstallClipboardCommand(true);
  EXPECT_TRUE(handle(0x41424F56));
  EXPECT_EQ(gHeardBefore.size(), 2u);
  InstallClipboardCommand(false);
  EXPECT_EQ(VQzEvent::GetCommandHandler(), &HandlerBefore);
  InstallClipboardCommand(false);
  EXPECT_EQ(VQzEvent::GetCommandHandler(), &HandlerBefore);
  VQzEvent::SetCommandHandler(saved);
  if (VQzDialog* open = VQzDialog::FindDialogByWindowTag(kClipboardCommand)) {
    open->Accept();
    DialQzRec* record = open->GetRecord();
    open->Release();
    CallDialogRecordCallback(record, nullptr);
  }
}

}  // namespace
