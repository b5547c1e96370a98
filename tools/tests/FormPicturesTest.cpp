// The form editor's sample drawn as the editor shows it: its Input form against two goldens
// (the page, and the page with every object selected), and a damaged layout named while the
// other forms are still drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/tests/OpenTestSupport.h"
#include "design/LayoutObject.h"
#include "design/VInMemoryDatabase.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "platform/pictor/VGraphicContext.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "tools/FormSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

using namespace nexa;

namespace {

namespace fs = std::filesystem;

const std::string kFormDesignSample = QZ_SOURCE_DIR "/examples/formdesign";
const std::string kFormDesignGoldens = kFormDesignSample + "/tests";

class FormPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    // The program's pictures, as qzbuild finds them beside itself.
    SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
    ReleaseFormEditorKnobs();
  }

  void SetUp() override {
    folder = PictorTempFolder();
    structureFile = folder + "/FormDesign.QZB";
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildStructure(kFormDesignSample, structureFile, problems)) << (problems.empty() ? "" : problems[0]);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Opens the structure (writable when asked), its resources and its tables' names.
  struct Opened {
    VRefPtr<CDBQzBase> base;
    VRefPtr<CPseudoResContainer> container;
    VInMemoryDatabase structure;
    Opened(const std::string& file, bool writable) {
      VError err = VE_OK;
      base = CDBQzManager::RetainManager()->OpenBase(file, writable, err);
      if (!base) return;
      container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), !writable));
      DescribeTables(*base, structure);
    }
    ~Opened() {
      if (container) container->Close(true);
      if (base) base->Close();
    }
  };

  std::string folder;
  std::string structureFile;
};

// The key of the table's form of that name in the stored form list; 0 when there is none.
sLONG StoredFormKey(CPseudoResContainer& container, const char* name) {
  for (sLONG id : container.GetResourceIDs(kResType_FormList)) {
    std::vector<uBYTE> block;
    if (container.GetResource(kResType_FormList, id, block) != 0) continue;
    std::unique_ptr<VFormList> list(VFormList::FromBlock(block));
    sLONG key = 0;
    const sLONG index = list ? list->FindFormByName(VString(name)) : 0;
    if (index > 0 && list->GetFormAt(index, &key, nullptr)) return key;
  }
  return 0;
}

// Writes bytes that are no layout over the stored layout of the form of that name.
void DamageStoredForm(const std::string& file, const char* name) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(file, true, err);
  ASSERT_TRUE(base) << file;
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  const sLONG key = StoredFormKey(*container, name);
  EXPECT_NE(key, 0) << name;
  const char junk[] = "FORM\x00\x00\x00\x40LAYOnot a layout at all";
  if (key != 0) {
    EXPECT_EQ(container->WriteResourceData(junk, sizeof junk, kResType_Form, key, nullptr, nullptr, true), 0);
  }
  container->Close(true);
  base->Close();
}

}  // namespace

// For the sample's script: damages the Detail form of the structure QZ_DAMAGED_STRUCTURE names,
// which qzbuild then draws.
TEST(FormPicturesOfADamagedStructure, TheDetailFormIsDamaged) {
  const char* file = std::getenv("QZ_DAMAGED_STRUCTURE");
  if (!file) GTEST_SKIP() << "only for the sample's script";
  DamageStoredForm(file, "Detail");
}

TEST_F(FormPictures, TheInputFormIsDrawnAsItsGolden) {
  Opened opened(structureFile, false);
  ASSERT_TRUE(opened.container);
  std::vector<std::string> problems;
  ASSERT_TRUE(WriteFormPictures(*opened.container, opened.structure, folder + "/pictures", problems))
      << (problems.empty() ? "" : problems[0]);
  EXPECT_TRUE(fs::exists(folder + "/pictures/Customers.Detail.png"));
  VError err = VE_OK;
  VRefPtr<VDrawSurface> input =
      VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString((folder + "/pictures/Customers.Input.png").c_str())), &err));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->GetWidth(), 660);
  EXPECT_EQ(input->GetHeight(), 590);
  ExpectMatchesGolden(*input, kFormDesignGoldens, "Input", 40, 200);
}

TEST_F(FormPictures, EveryObjectSelectedIsDrawnAsItsGolden) {
  Opened opened(structureFile, false);
  ASSERT_TRUE(opened.container);
  const sLONG key = StoredFormKey(*opened.container, "Input");
  ASSERT_NE(key, 0);
  auto* document = new VLayoutDocument(nullptr, key, key, opened.container.Get(), false);
  document->structure = &opened.structure;
  document->structureTable = 1;
  ASSERT_TRUE(document->LoadFromResource(-1));
  ASSERT_EQ(document->GetLoadError(), 0);
  for (LayoutObject* o = document->GetPageFirstObject(1); o; o = o->GetNext()) o->selected = 1;
  // A picture of the selection of a form of a fixed size has the form's size.
  std::unique_ptr<VPicture> picture(document->MakePagePicture(true, 1, true, true, 0, nullptr, 0));
  ASSERT_TRUE(picture && !picture->IsEmpty());
  EXPECT_EQ(picture->GetWidth(), 660);
  EXPECT_EQ(picture->GetHeight(), 590);
  // As the editor shows it: the page, then the knobs of every object.
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(660, 590));
  gc->BeginUsingContext();
  document->DrawPage(*gc, false, 1, true, true, VRect(0, 0, 660, 590), 0, 0, 0, nullptr);
  document->DrawSelectionKnobs(*gc, 1, 0, 0);
  gc->EndUsingContext();
  document->Release();
  // The knob on the rectangle's top-left corner, in the accent colour inside its black edge.
  EXPECT_PIXEL(*gc->GetDrawSurface(), 10, 10, VColor(0, 120, 215));
  ExpectMatchesGolden(*gc->GetDrawSurface(), kFormDesignGoldens, "InputSelected", 40, 200);
}

TEST_F(FormPictures, ADamagedLayoutIsNamedAndTheOtherFormsAreStillDrawn) {
  DamageStoredForm(structureFile, "Detail");
  Opened opened(structureFile, false);
  ASSERT_TRUE(opened.container);
  std::vector<std::string> problems;
  EXPECT_FALSE(WriteFormPictures(*opened.container, opened.structure, folder + "/pictures", problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("\"Detail\""), std::string::npos) << problems[0];
  EXPECT_FALSE(fs::exists(folder + "/pictures/Customers.Detail.png"));
  EXPECT_TRUE(fs::exists(folder + "/pictures/Customers.Input.png"));
}

// --- inherited forms, through the host database ----------------------------------------------------

namespace {

void WriteSourceFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

}  // namespace

TEST_F(FormPictures, AnInheritedFormDrawsBeneathAndOneNamingItselfIsNotLoaded) {
  InstallFormListServices();
  const fs::path source = fs::path(folder) / "inherits";
  WriteSourceFile(source / "structure.xml", "<base><table name=\"T\"><field name=\"n\" type=\"4\"/></table></base>");
  WriteSourceFile(source / "tables/T/forms/Base.json",
                  R"({"name": "Base", "pages": [{"objects": [{"class": "rectangle", "name": "back",
                      "rect": [10, 10, 60, 60], "fillColor": "#C00000"}]}]})");
  WriteSourceFile(source / "tables/T/forms/Child.json",
                  R"({"name": "Child", "inherits": {"table": "T", "form": "Base"}, "pages": [{"objects": [
                      {"class": "rectangle", "name": "own", "rect": [70, 70, 90, 120], "fillColor": "#00C000"}]}]})");
  WriteSourceFile(source / "tables/T/forms/Self.json",
                  R"({"name": "Self", "inherits": {"table": "T", "form": "Self"}, "pages": [{"objects": [
                      {"class": "rectangle", "name": "own", "rect": [70, 70, 90, 120], "fillColor": "#00C000"}]}]})");
  const std::string structure = folder + "/Inherits.QZB";
  std::vector<std::string> problems;
  ASSERT_TRUE(BuildStructure(source.string(), structure, problems)) << (problems.empty() ? "" : problems[0]);
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(structure, folder + "/Inherits.QZD", true);
  {
    open_test::StHostDatabase database(parameters.Get());
    ASSERT_TRUE(database.database);
    VDBQzTableProxy* table = database->GetTableProxy(1);
    VFormList* forms = database->GetTableFormList(table);
    ASSERT_TRUE(forms);
    auto keyOf = [&](const char* name) {
      sLONG key = 0;
      forms->GetFormAt(forms->FindFormByName(VString(name)), &key, nullptr);
      return key;
    };
    // The child: its own size and the base's objects beneath its own.
    auto* child = new VLayoutDocument(table, keyOf("Child"), database.database.Get());
    ASSERT_TRUE(child->LoadFromResource(-1));
    EXPECT_EQ(child->GetPageBounds(false, 1, true, 0), (LegacyRect{10, 10, 90, 120}));
    child->ComputeFormSize(0);
    EXPECT_EQ(child->formWidth, 120);
    ASSERT_NE(child->inheritedDocument, nullptr);
    child->Release();
    std::unique_ptr<VPicture> picture(MakeFormPicture(database.database.Get(), table, keyOf("Child"), true, 0,
                                                      nullptr, keyOf("Child")));
    ASSERT_TRUE(picture && !picture->IsEmpty());
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 90));
    gc->BeginUsingContext();
    picture->Draw(gc.Get(), VRect(0, 0, 120, 90));
    gc->EndUsingContext();
    EXPECT_PIXEL(*gc->GetDrawSurface(), 30, 30, VColor(0xC0, 0, 0));
    EXPECT_PIXEL(*gc->GetDrawSurface(), 100, 80, VColor(0, 0xC0, 0));
    // A form inheriting from itself: nothing loaded, its own objects alone.
    auto* self = new VLayoutDocument(table, keyOf("Self"), database.database.Get());
    ASSERT_TRUE(self->LoadFromResource(-1));
    EXPECT_EQ(self->GetPageBounds(false, 1, true, 0), (LegacyRect{70, 70, 90, 120}));
    EXPECT_EQ(self->inheritedDocument, nullptr);
    self->Release();
  }
}

TEST_F(FormPictures, ASubformShowsItsFormAndAFormShowingItselfAsAPlaceholder) {
  InstallFormListServices();
  const fs::path source = fs::path(folder) / "subforms";
  WriteSourceFile(source / "structure.xml", "<base><table name=\"T\"><field name=\"n\" type=\"4\"/></table></base>");
  WriteSourceFile(source / "tables/T/forms/Inner.json",
                  R"({"name": "Inner", "pages": [{"objects": [{"class": "rectangle", "name": "mark",
                      "rect": [5, 5, 25, 45], "fillColor": "#0000C0"}]}]})");
  WriteSourceFile(source / "tables/T/forms/Outer.json",
                  R"({"name": "Outer", "pages": [{"objects": [{"class": "subform", "name": "shows",
                      "rect": [10, 10, 60, 110], "table": "T", "detailForm": "Inner"}]}]})");
  // Each shows the other: the inner one of them is not drawn again.
  WriteSourceFile(source / "tables/T/forms/Ping.json",
                  R"({"name": "Ping", "pages": [{"objects": [{"class": "subform", "name": "pong",
                      "rect": [0, 0, 80, 200], "table": "T", "detailForm": "Pong"}]}]})");
  WriteSourceFile(source / "tables/T/forms/Pong.json",
                  R"({"name": "Pong", "pages": [{"objects": [{"class": "rectangle", "name": "pongMark",
                      "rect": [0, 0, 10, 10], "fillColor": "#00C000"}, {"class": "subform", "name": "ping",
                      "rect": [20, 20, 60, 180], "table": "T", "detailForm": "Ping"}]}]})");
  const std::string structure = folder + "/Subforms.QZB";
  std::vector<std::string> problems;
  ASSERT_TRUE(BuildStructure(source.string(), structure, problems)) << (problems.empty() ? "" : problems[0]);
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(structure, folder + "/Subforms.QZD", true);
  open_test::StHostDatabase database(parameters.Get());
  ASSERT_TRUE(database.database);
  VDBQzTableProxy* table = database->GetTableProxy(1);
  VFormList* forms = database->GetTableFormList(table);
  ASSERT_TRUE(forms);
  auto keyOf = [&](const char* name) {
    sLONG key = 0;
    forms->GetFormAt(forms->FindFormByName(VString(name)), &key, nullptr);
    return key;
  };
  // The inner form's rectangle from the subform's corner.
  std::unique_ptr<VPicture> picture(
      MakeFormPicture(database.database.Get(), table, keyOf("Outer"), true, 0, nullptr, keyOf("Outer")));
  ASSERT_TRUE(picture && !picture->IsEmpty());
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(130, 80));
  gc->BeginUsingContext();
  picture->Draw(gc.Get(), VRect(0, 0, 130, 80));
  gc->EndUsingContext();
  EXPECT_PIXEL(*gc->GetDrawSurface(), 30, 25, VColor(0, 0, 0xC0));
  // Ping shows Pong, whose subform showing Ping is its placeholder.
  auto* ping = new VLayoutDocument(table, keyOf("Ping"), database.database.Get());
  ASSERT_TRUE(ping->LoadFromResource(-1));
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(200, 80));
  VRefPtr<VRecordingGraphicContext> recording =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(bitmap.Get()));
  bitmap->BeginUsingContext();
  ping->DrawPage(*recording, false, 1, true, true, VRect(0, 0, 200, 80), 0, 0, 0, nullptr);
  bitmap->Flush();
  EXPECT_PIXEL(*bitmap->GetDrawSurface(), 5, 5, VColor(0, 0xC0, 0));
  const std::string log = recording->GetLog();
  EXPECT_NE(log.find("DrawTextBox \"Ping\""), std::string::npos) << log;
  EXPECT_EQ(log.find("DrawTextBox \"Pong\""), std::string::npos) << log;
  bitmap->EndUsingContext();
  // A copy of the subform builds its own document.
  LayoutObject* shows = ping->GetPageFirstObject(1);
  ASSERT_TRUE(shows && shows->IsSubForm());
  std::unique_ptr<LayoutObject> copy(shows->Clone());
  VRefPtr<VRecordingGraphicContext> again =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(bitmap.Get()));
  bitmap->BeginUsingContext();
  copy->DrawContent(*again, 0, 0);
  bitmap->EndUsingContext();
  EXPECT_NE(again->GetLog().find("DrawTextBox \"Ping\""), std::string::npos) << again->GetLog();
  copy.reset();
  ping->Release();
}
