// The form editor's sample drawn as the editor shows it: its Input form against two goldens
// (the page, and the page with every object selected), and a damaged layout named while the
// other forms are still drawn.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/tests/OpenTestSupport.h"
#include "design/FormEditorUtilities.h"
#include "design/LayoutObject.h"
#include "design/SubFormObject.h"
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
  Opened opened(file, true);
  ASSERT_TRUE(opened.container) << file;
  const sLONG key = StoredFormKey(*opened.container, name);
  ASSERT_NE(key, 0) << name;
  const char junk[] = "FORM\x00\x00\x00\x40LAYOnot a layout at all";
  EXPECT_EQ(opened.container->WriteResourceData(junk, sizeof junk, kResType_Form, key, nullptr, nullptr, true), 0);
}

std::string ReadWholeFile(const std::string& file) {
  std::string text;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

}  // namespace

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
  // The subform's vertical scroll bar, in the strip right of its rectangle: the track, the edge
  // of its top arrow box, the page beside it; no horizontal one below.
  EXPECT_PIXEL(*input, 208, 385, VColor(0xE6, 0xE6, 0xE6));
  EXPECT_PIXEL(*input, 208, 365, VColor(0x80, 0x80, 0x80));
  EXPECT_PIXEL(*input, 216, 385, VColor(0xDD, 0xDD, 0xDD));
  EXPECT_PIXEL(*input, 100, 425, VColor(0xDD, 0xDD, 0xDD));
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
  ASSERT_NO_FATAL_FAILURE(DamageStoredForm(structureFile, "Detail"));
  Opened opened(structureFile, false);
  ASSERT_TRUE(opened.container);
  std::vector<std::string> problems;
  EXPECT_FALSE(WriteFormPictures(*opened.container, opened.structure, folder + "/pictures", problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("\"Detail\""), std::string::npos) << problems[0];
  EXPECT_FALSE(fs::exists(folder + "/pictures/Customers.Detail.png"));
  EXPECT_TRUE(fs::exists(folder + "/pictures/Customers.Input.png"));
}

// The program itself, as a user runs it: the sample built by qzbuild, its Detail form damaged,
// then drawn. The damaged form is named once on standard error and the status is 1, while the
// Input form is still drawn as its golden.
TEST_F(FormPictures, QzbuildNamesTheDamagedFormAndStillDrawsTheOthers) {
  const std::string qzbuild = QZ_BINARY_DIR "/bin/qzbuild";
  const std::string built = folder + "/Built.QZB", pictures = folder + "/built-pictures",
                    errors = folder + "/errors.txt";
  auto run = [](const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run("'" + qzbuild + "' '" + kFormDesignSample + "' '" + built + "' >/dev/null"), 0);
  ASSERT_NO_FATAL_FAILURE(DamageStoredForm(built, "Detail"));
  EXPECT_EQ(run("'" + qzbuild + "' --form-pictures '" + built + "' '" + pictures + "' 2>'" + errors + "'"), 1);
  const std::string reported = ReadWholeFile(errors);
  EXPECT_NE(reported.find("\"Detail\""), std::string::npos) << reported;
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
  EXPECT_FALSE(fs::exists(pictures + "/Customers.Detail.png"));
  VError err = VE_OK;
  VRefPtr<VDrawSurface> input = VRefPtr<VDrawSurface>::Adopt(
      VDrawSurface::ReadPNG(VFilePath(VString((pictures + "/Customers.Input.png").c_str())), &err));
  ASSERT_TRUE(input) << "no Customers.Input.png";
  ExpectMatchesGolden(*input, kFormDesignGoldens, "Input", 40, 200);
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

// Sources of a structure of one table T with the given files (paths below the source folder,
// contents) written into folder/name and built into folder/name.QZB: its path, or empty (a
// failure added) when it cannot be built.
std::string BuildSources(const std::string& folder, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path source = fs::path(folder) / name;
  WriteSourceFile(source / "structure.xml", "<base><table name=\"T\"><field name=\"n\" type=\"4\"/></table></base>");
  for (const auto& [path, text] : files) WriteSourceFile(source / path, text);
  const std::string structure = folder + "/" + name + ".QZB";
  std::vector<std::string> problems;
  if (BuildStructure(source.string(), structure, problems)) return structure;
  ADD_FAILURE() << (problems.empty() ? "" : problems[0]);
  return "";
}

// The key of the table's form of that name; 0 when there is none.
sLONG TableFormKey(VQzDatabase& database, VDBQzTableProxy* table, const char* name) {
  VFormList* forms = database.GetTableFormList(table);
  sLONG key = 0;
  if (forms) forms->GetFormAt(forms->FindFormByName(VString(name)), &key, nullptr);
  return key;
}

}  // namespace

TEST_F(FormPictures, AnInheritedFormDrawsBeneathAndOneNamingItselfIsNotLoaded) {
  InstallFormListServices();
  const std::string structure = BuildSources(folder, "inherits", {
      {"tables/T/forms/Base.json",
       R"({"name": "Base", "pages": [{"objects": [{"class": "rectangle", "name": "back",
                      "rect": [10, 10, 60, 60], "fillColor": "#C00000"}]}]})"},
      {"tables/T/forms/Child.json",
       R"({"name": "Child", "inherits": {"table": "T", "form": "Base"}, "pages": [{"objects": [
                      {"class": "rectangle", "name": "own", "rect": [70, 70, 90, 120], "fillColor": "#00C000"}]}]})"},
      {"tables/T/forms/Self.json",
       R"({"name": "Self", "inherits": {"table": "T", "form": "Self"}, "pages": [{"objects": [
                      {"class": "rectangle", "name": "own", "rect": [70, 70, 90, 120], "fillColor": "#00C000"}]}]})"}});
  ASSERT_FALSE(structure.empty());
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(structure, folder + "/Inherits.QZD", true);
  {
    open_test::StHostDatabase database(parameters.Get());
    ASSERT_TRUE(database.database);
    VDBQzTableProxy* table = database->GetTableProxy(1);
    auto keyOf = [&](const char* name) { return TableFormKey(*database.database, table, name); };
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
  // Ping and Pong each show the other: the inner one of them is not drawn again.
  const std::string structure = BuildSources(folder, "subforms", {
      {"tables/T/forms/Inner.json",
       R"({"name": "Inner", "pages": [{"objects": [{"class": "rectangle", "name": "mark",
                      "rect": [5, 5, 25, 45], "fillColor": "#0000C0"}]}]})"},
      {"tables/T/forms/Outer.json",
       R"({"name": "Outer", "pages": [{"objects": [{"class": "subform", "name": "shows",
                      "rect": [10, 10, 60, 110], "table": "T", "detailForm": "Inner"}]}]})"},
      {"tables/T/forms/Ping.json",
       R"({"name": "Ping", "pages": [{"objects": [{"class": "subform", "name": "pong",
                      "rect": [0, 0, 80, 200], "table": "T", "detailForm": "Pong"}]}]})"},
      {"tables/T/forms/Pong.json",
       R"({"name": "Pong", "pages": [{"objects": [{"class": "rectangle", "name": "pongMark",
                      "rect": [0, 0, 10, 10], "fillColor": "#00C000"}, {"class": "subform", "name": "ping",
                      "rect": [20, 20, 60, 180], "table": "T", "detailForm": "Ping"}]}]})"}});
  ASSERT_FALSE(structure.empty());
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(structure, folder + "/Subforms.QZD", true);
  open_test::StHostDatabase database(parameters.Get());
  ASSERT_TRUE(database.database);
  VDBQzTableProxy* table = database->GetTableProxy(1);
  auto keyOf = [&](const char* name) { return TableFormKey(*database.database, table, name); };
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

TEST_F(FormPictures, ASubformsScrollBarsStandOutsideItAndAChangedFormIsShownAgain) {
  InstallFormListServices();
  // Outer: both scroll bars (a new subform's), then only the horizontal one.
  const std::string structure = BuildSources(folder, "strips", {
      {"tables/T/forms/Inner.json",
       R"({"name": "Inner", "pages": [{"objects": [{"class": "rectangle", "name": "mark",
                      "rect": [5, 5, 25, 45], "fillColor": "#0000C0"}]}]})"},
      {"tables/T/forms/Outer.json",
       R"({"name": "Outer", "pages": [{"objects": [{"class": "subform", "name": "both",
                      "rect": [10, 10, 60, 110], "table": "T", "detailForm": "Inner"},
                      {"class": "subform", "name": "below", "rect": [100, 10, 150, 110], "table": "T",
                      "detailForm": "Inner", "verticalScrollBar": false}]}]})"}});
  ASSERT_FALSE(structure.empty());
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(structure, folder + "/Strips.QZD", true);
  open_test::StHostDatabase database(parameters.Get());
  ASSERT_TRUE(database.database);
  VDBQzTableProxy* table = database->GetTableProxy(1);
  auto keyOf = [&](const char* name) { return TableFormKey(*database.database, table, name); };
  auto* outer = new VLayoutDocument(table, keyOf("Outer"), database.database.Get());
  ASSERT_TRUE(outer->LoadFromResource(-1));
  auto* both = static_cast<SubFormObject*>(outer->GetPageFirstObject(1));
  ASSERT_TRUE(both && both->IsSubForm() && both->GetNext() && both->GetNext()->IsSubForm());
  auto* below = static_cast<SubFormObject*>(both->GetNext());
  // A border around the second, its strip inside the border.
  below->styleVariant = 1;
  // The bounds hold the strips: 16 wide on the right, 16 high at the bottom.
  EXPECT_EQ(both->GetBounds(), (LegacyRect{10, 10, 76, 126}));
  EXPECT_EQ(below->GetBounds(), (LegacyRect{100, 10, 166, 110}));
  auto draw = [&](VRecordingGraphicContext*& recording) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(140, 180));
    recording = new VRecordingGraphicContext(gc.Get());
    gc->BeginUsingContext();
    outer->DrawPage(*recording, false, 1, true, true, VRect(0, 0, 140, 180), 0, 0, 0, nullptr);
    gc->EndUsingContext();
    return gc;
  };
  VRecordingGraphicContext* recording = nullptr;
  VRefPtr<VGraphicContext> gc = draw(recording);
  const VDrawSurface& pixels = *gc->GetDrawSurface();
  const VColor page(0xDD, 0xDD, 0xDD), track(230, 230, 230);
  // Inside: the shown form; its mark, then the page to the right edge.
  EXPECT_PIXEL(pixels, 30, 25, VColor(0, 0, 0xC0));
  EXPECT_PIXEL(pixels, 100, 40, page);
  // The vertical strip right of the first (not of the second), the horizontal one below both.
  EXPECT_PIXEL(pixels, 118, 35, track);
  EXPECT_PIXEL(pixels, 60, 68, track);
  EXPECT_PIXEL(pixels, 60, 158, track);
  EXPECT_PIXEL(pixels, 118, 125, page);
  // Each strip a scroll bar: its track framed, an arrow box at each end.
  const std::string log = recording->GetLog();
  EXPECT_NE(log.find("FrameRect 110 10 16 50"), std::string::npos) << log;
  EXPECT_NE(log.find("FrameRect 10 60 100 16"), std::string::npos) << log;
  EXPECT_EQ(log.find("FrameRect 110 100 16 50"), std::string::npos) << log;
  // The second's border around it and its strip.
  const std::vector<std::string>& lines = recording->GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "QDFrameRect 10 100 100 66"), lines.end()) << log;
  recording->Release();
  // Nothing changed: nothing to redraw, the same form kept.
  const sLONG8 stamp = both->GetShownFormStamp();
  EXPECT_NE(stamp, 0);
  VRedrawAccumulator redraw;
  both->RefreshShownDocument(redraw);
  EXPECT_FALSE(redraw.HasArea());
  EXPECT_EQ(both->GetShownFormStamp(), stamp);
  // The inner form edited and stored: the subform reads it again and asks for its area.
  auto* inner = new VLayoutDocument(table, keyOf("Inner"), database.database.Get());
  ASSERT_TRUE(inner->LoadFromResource(-1));
  LayoutObject* mark = inner->GetPageFirstObject(1);
  ASSERT_TRUE(mark);
  mark->drawingSpec.fillColor = VQzColor(0, 0xC0, 0);
  std::vector<uBYTE> layout;
  ASSERT_TRUE(inner->Save(layout, true));
  ASSERT_EQ(inner->formStore->WriteResource(kResType_Form, inner->layoutId, layout.data(), layout.size()), 0);
  inner->Release();
  both->RefreshShownDocument(redraw);
  ASSERT_TRUE(redraw.HasArea());
  EXPECT_EQ(redraw.GetArea(), (LegacyRect{5, 5, 81, 131}));  // the bounds with the strips, 5 around
  EXPECT_NE(both->GetShownFormStamp(), stamp);
  gc = draw(recording);
  recording->Release();
  EXPECT_PIXEL(*gc->GetDrawSurface(), 30, 25, VColor(0, 0xC0, 0));
  // The other subform was not refreshed: it still shows what it read.
  EXPECT_PIXEL(*gc->GetDrawSurface(), 30, 115, VColor(0, 0, 0xC0));
  // Its name now leads to no form: the old one is let go and its area redrawn, as for a subform
  // that shows nothing.
  below->detailFormName = below->listFormName = VString("Nowhere");
  VRedrawAccumulator renamed;
  below->RefreshShownDocument(renamed);
  EXPECT_TRUE(renamed.HasArea());
  EXPECT_EQ(below->GetShownFormStamp(), 0);
  VRedrawAccumulator still;
  below->RefreshShownDocument(still);
  EXPECT_TRUE(still.HasArea());
  // The shown layout taken out of the store: let go too.
  ASSERT_EQ(outer->formStore->RemoveResource(kResType_Form, keyOf("Inner")), 0);
  VRedrawAccumulator removed;
  both->RefreshShownDocument(removed);
  EXPECT_TRUE(removed.HasArea());
  EXPECT_EQ(both->GetShownFormStamp(), 0);
  outer->Release();
}

// A component's form may name a project form of the structure that uses the component.
TEST_F(FormPictures, AComponentsSubformShowsItsHostsProjectForm) {
  InstallFormListServices();
  const std::string host = BuildSources(folder, "Host", {
      {"forms/Shared.json",
       R"({"name": "Shared", "pages": [{"objects": [{"class": "rectangle", "name": "hostMark",
                      "rect": [0, 0, 20, 40], "fillColor": "#00C000"}]}]})"},
      {"forms/Both.json",
       R"({"name": "Both", "pages": [{"objects": [{"class": "rectangle", "name": "hostBoth",
                      "rect": [0, 0, 20, 40], "fillColor": "#00C000"}]}]})"}});
  const std::string component = BuildSources(folder, "Comp", {
      {"forms/Holder.json",
       R"({"name": "Holder", "pages": [{"objects": [{"class": "subform", "name": "shared",
                      "rect": [10, 10, 60, 110], "detailForm": "Shared"},
                      {"class": "subform", "name": "missing", "rect": [70, 10, 120, 110],
                      "detailForm": "Nowhere"},
                      {"class": "subform", "name": "own", "rect": [10, 150, 60, 250],
                      "detailForm": "Both"}]}]})"},
      {"forms/Both.json",
       R"({"name": "Both", "pages": [{"objects": [{"class": "rectangle", "name": "ownBoth",
                      "rect": [0, 0, 20, 40], "fillColor": "#C00000"}]}]})"}});
  ASSERT_FALSE(host.empty() || component.empty());
  VRefPtr<VDatabaseStartupParameters> parameters = open_test::Parameters(host, folder + "/Host.QZD", true);
  open_test::StHostDatabase database(parameters.Get());
  ASSERT_TRUE(database.database);
  VRefPtr<VQzDatabase_component> library = CreateComponent(database.database.Get(), 30, component, 1);
  ASSERT_TRUE(library);
  VFormList* forms = library->GetProjectFormList();
  ASSERT_TRUE(forms);
  sLONG key = 0;
  ASSERT_TRUE(forms->GetFormAt(forms->FindFormByName(VString("Holder")), &key, nullptr));
  auto* holder = new VLayoutDocument(nullptr, key, library.Get());
  ASSERT_TRUE(holder->LoadFromResource(-1));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(280, 140));
  VRefPtr<VRecordingGraphicContext> recording =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  holder->DrawPage(*recording, false, 1, true, true, VRect(0, 0, 280, 140), 0, 0, 0, nullptr);
  gc->EndUsingContext();
  // The host's form from the subform's corner; a name neither has is the placeholder; the
  // component's own form before the host's of the same name.
  EXPECT_PIXEL(*gc->GetDrawSurface(), 20, 20, VColor(0, 0xC0, 0));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 160, 20, VColor(0xC0, 0, 0));
  EXPECT_NE(recording->GetLog().find("DrawTextBox \"Nowhere\""), std::string::npos) << recording->GetLog();
  holder->Release();
}

// qzbuild --form-pictures draws each form at the size it has where it is used: a form shown in a
// window as large as the window (each direction's positive size, otherwise the objects' extent and
// the margin; never below the window's least size), a form with bands down to its footer. One
// dimension alone once took the other as a margin, or as zero, and an empty form failed.
TEST_F(FormPictures, EachFormIsDrawnAtTheSizeItHasWhereItIsUsed) {
  const std::string button = R"({"class": "button", "name": "bOK", "rect": [10, 10, 30, 270], "text": "OK"})";
  const std::string bands = R"("bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},)";
  const std::string listObjects = R"([{"class": "text", "name": "lName", "rect": [2, 10, 18, 150], "text": "Name"},
    {"class": "field", "name": "fN", "rect": [22, 10, 38, 150], "field": "n"}])";
  struct Case {
    std::string file, form;
    int width, height;
  } cases[] = {
      {"Height", R"({"height": 80, "pages": [{"objects": [)" + button + "]}]}", 270, 80},
      {"Width", R"({"width": 300, "pages": [{"objects": [)" + button + "]}]}", 300, 40},
      {"Margins", R"({"width": -20, "height": -15, "pages": [{"objects": [)" + button + "]}]}", 290, 45},
      {"Both", R"({"width": 200, "height": 100, "pages": [{"objects": [)" + button + "]}]}", 200, 100},
      {"Empty", R"({"width": 200, "pages": [{"objects": []}]})", 200, 40},
      {"Small", R"({"pages": [{"objects": [{"class": "text", "name": "t", "rect": [0, 0, 10, 20], "text": "x"}]}]})", 120, 40},
      {"T.List", R"({"type": 2, "width": 360, )" + bands + R"( "pages": [{"objects": )" + listObjects + "}]}", 360, 60},
      {"T.Tall", R"({"type": 2, "width": 360, )" + bands + R"( "pages": [{"objects": [{"class": "text", "name": "t",
        "rect": [70, 10, 90, 150], "text": "below"}]}]})", 360, 90},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const Case& c : cases)
    files.push_back({c.file.rfind("T.", 0) == 0 ? "tables/T/forms/" + c.file.substr(2) + ".json" : "forms/" + c.file + ".json",
                     c.form});
  const std::string structure = BuildSources(folder, "shown", files);
  ASSERT_FALSE(structure.empty());
  const std::string pictures = folder + "/shown-pictures";
  const std::string command = "'" QZ_BINARY_DIR "/bin/qzbuild' --form-pictures '" + structure + "' '" + pictures + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  for (const Case& c : cases) {
    VError err = VE_OK;
    VRefPtr<VDrawSurface> picture = VRefPtr<VDrawSurface>::Adopt(
        VDrawSurface::ReadPNG(VFilePath(VString((pictures + "/" + c.file + ".png").c_str())), &err));
    ASSERT_TRUE(picture) << "no " << c.file << ".png";
    EXPECT_EQ(picture->GetWidth(), c.width) << c.file;
    EXPECT_EQ(picture->GetHeight(), c.height) << c.file;
  }
}
