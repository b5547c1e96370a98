// The program's dialogs follow their window's size: the debug window's code grows with it, the
// panes below it go down with its bottom edge, the call chain reaching its right edge; the form
// editor's property list grows with its dialog, which is never smaller than its form.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

class DialogLayout : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(R"(<base name="Debugged" uuid="5A1E0C0DE0000000000000000000D1D1">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)",
                {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
  }
  void TearDown() override {
    dialogs = nullptr;
    CloseSession();
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
};

TEST_F(DialogLayout, TheDebugWindowsPanesFollowItsSize) {
  VQzDialog* dialog = NewDialogFromForm(dialogs.Get(), VString("qzdebugger"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(0, 8));
  VFormContext* form = dialog->GetFormController()->GetFormContext();
  auto bounds = [&](const char* name) { return form->FindObjectRecordByName(VString(name))->bounds; };
  const LegacyRect code = bounds("CodeView"), watch = bounds("WatchView"), stack = bounds("StackView");
  VWindow window = dialog->GetWindow();
  VRect frame = window.GetBounds();
  frame.SetWidth(frame.GetWidth() + 100);
  frame.SetHeight(frame.GetHeight() + 60);
  window.SetBounds(frame);
  // The window server's resize is handled as the dialog's next steps come.
  for (int i = 0; i < 3; ++i) dialog->RunEventsOnce();
  EXPECT_EQ(bounds("CodeView"), (LegacyRect{code.top, code.left, sWORD(code.bottom + 60), sWORD(code.right + 100)}));
  EXPECT_EQ(bounds("WatchView"), (LegacyRect{sWORD(watch.top + 60), watch.left, sWORD(watch.bottom + 60), watch.right}));
  EXPECT_EQ(bounds("StackView"),
            (LegacyRect{sWORD(stack.top + 60), stack.left, sWORD(stack.bottom + 60), sWORD(stack.right + 100)}));
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST_F(DialogLayout, ThePropertyListFollowsItsDialogsSize) {
  for (const char* name : {"PropertyList", "PropertyList_EF"}) {
    SCOPED_TRACE(name);
    VQzDialog* dialog = NewDialogFromForm(dialogs.Get(), VString(name), nullptr, false);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->OpenWindow(2, 0));
    VFormContext* form = dialog->GetFormController()->GetFormContext();
    const LegacyRect list = form->FindObjectRecordByName(VString("listProps"))->bounds;
    VWindow window = dialog->GetWindow();
    const VRect first = window.GetBounds(), firstContent = window.GetContentRect();
    // Wider and taller: the list keeps its margins. Smaller than the form: the window goes back
    // to the form's size, the list to its own, its scroll bar inside the window.
    for (const sLONG change : {120, -40}) {
      VRect frame = first;
      frame.SetWidth(frame.GetWidth() + GReal(change));
      frame.SetHeight(frame.GetHeight() + GReal(change));
      window.SetBounds(frame);
      for (int i = 0; i < 3; ++i) dialog->RunEventsOnce();
      const sLONG grown = std::max<sLONG>(change, 0);
      EXPECT_EQ(form->FindObjectRecordByName(VString("listProps"))->bounds,
                (LegacyRect{list.top, list.left, sWORD(list.bottom + grown), sWORD(list.right + grown)}))
          << change;
      EXPECT_EQ(window.GetContentRect().GetWidth(), firstContent.GetWidth() + GReal(grown)) << change;
      EXPECT_EQ(window.GetContentRect().GetHeight(), firstContent.GetHeight() + GReal(grown)) << change;
    }
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
}

}  // namespace
