#pragma once
// A form session with the program's dialog database open, where the program's dialogs find their
// forms.
#include <gtest/gtest.h>

#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"

class DialogSessionTest : public FormSessionTest {
 protected:
  void OpenDialogSession(const char* structure, const std::map<std::string, std::string>& files = {}) {
    OpenSession(structure, files);
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs) << "the dialog database is built beside the program";
    SetDialogDatabase(dialogs.Get());
  }
  void CloseDialogSession() {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  nexa::VRefPtr<VQzDatabase_dialQz> dialogs;
};
