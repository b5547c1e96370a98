// The zone form that shows a plug-in area alone, and the external area windows of a process:
// each found by its area's data, never in another process.
#include <gtest/gtest.h>

#include <memory>

#include "design/VFormProperties.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/formwizard/ExternalAreaWindows.h"
#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

TEST(FormWizardZone, TheZoneFormIsBuiltOnceAndHoldsOnePluginAreaThatGrowsWithItsWindow) {
  const std::vector<uBYTE>* zone = GetZoneForm();
  ASSERT_TRUE(zone);
  EXPECT_EQ(GetZoneForm(), zone) << "the same form every time";
  EXPECT_FALSE(zone->empty());
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ASSERT_EQ(document->LoadFromBytes(*zone, 0), 0);
  EXPECT_EQ(document->CountPages(), 1);
  EXPECT_EQ(document->GetPageFirstObject(0), nullptr);
  auto* area = dynamic_cast<VarObject*>(document->GetPageFirstObject(1));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->GetNext(), nullptr) << "one object";
  EXPECT_TRUE(area->IsPluginArea());
  EXPECT_EQ(area->name.ToUTF8(), kZoneAreaObjectName);
  EXPECT_EQ(area->variableName.ToUTF8(), "zone");
  EXPECT_EQ(area->GetFormatString().ToUTF8(), "zone");
  EXPECT_EQ(area->bounds, (LegacyRect{0, 0, 400, 400}));
  EXPECT_EQ(area->resizeFlags, 1 | 4);
  EXPECT_EQ(area->GetPackedFlags(), 0x0A);
  const VFormProperties& properties = document->GetProperties();
  EXPECT_EQ(properties.option[1], 1);
  EXPECT_EQ(properties.option[2], 0);
  EXPECT_EQ(properties.option[3], 0);
  EXPECT_EQ(properties.formHorizontalSize, 0);
  EXPECT_EQ(properties.formVerticalSize, 0);
  document->Release();
  // The form runtime shows it as any form.
  VFormContext context(nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(context.LoadFormFromLayout(*zone));
}

TEST(FormWizardZone, AnExternalWindowIsFoundByItsAreaDataInItsOwnProcessOnly) {
  const sLONG process = CurrentProcessNumber();
  struct Window {
    std::unique_ptr<saisierec> controller;
    sLONG process;
    std::uintptr_t data;
  };
  Window windows[] = {{std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process + 1, 7},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 7},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 8},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 0}};
  for (Window& w : windows) {
    w.controller->ownerProcess = w.process;
    RegisterProcessController(w.controller.get());
    if (w.data != 0) MarkExternalAreaWindow(w.controller.get(), w.data);
  }
  // The other process's window of the same data opened first; the current one's is answered.
  EXPECT_EQ(FindExternalAreaWindow(7), windows[1].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(8), windows[2].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(0), nullptr) << "an ordinary form window is no external window";
  EXPECT_EQ(FindExternalAreaWindow(9), nullptr);
  ForgetExternalAreaWindow(windows[1].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(7), nullptr) << "never the other process's";
  // A window that closed is not found, though still marked.
  UnregisterProcessController(windows[2].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(8), nullptr);
  for (Window& w : windows) {
    ForgetExternalAreaWindow(w.controller.get());
    UnregisterProcessController(w.controller.get());
  }
}
