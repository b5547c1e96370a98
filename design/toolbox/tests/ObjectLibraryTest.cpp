// Object libraries built from a source folder as an application is, opened through the manager:
// their items, categories, the resources the items share and what closing a library deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "database/VQzDatabase_Library.h"
#include "database/tests/OpenTestSupport.h"
#include "design/VMethodList.h"
#include "design/toolbox/VObjectLibDoc.h"
#include "design/toolbox/VObjectLibItem.h"
#include "design/toolbox/VObjectLibManager.h"
#include "design/toolbox/VObjectLibResourceEntry.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResManager.h"
#include "runtime/StandardFolder.h"
#include "resources/QzResourceTypes.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/toolbox/VObjectLibWindowDelegate.h"
#include "platform/fenestra/VScrap.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

const char* kLibraryStructure = R"(<base name="Parts">
  <table name="Cards"><field name="label" type="10" limiting_length="40"/></table>
</base>)";

std::string PictureForm(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "pages": [{"objects": [
    {"class": "libraryPicture", "name": "pLogo", "rect": [10, 10, 40, 40], "number": 12}]}]})";
}

std::string ButtonForm(const char* name, bool inGroup) {
  const std::string button = R"({"class": "button", "name": "bGo", "rect": [10, 10, 30, 90], "variable": "bGo",
    "title": "Go", "method": "vClicked:=1"})";
  const std::string objects =
      inGroup ? R"({"class": "group", "name": "gAll", "rect": [5, 5, 40, 100], "objects": [)" + button +
                    R"(, {"class": "rectangle", "name": "rBack", "rect": [5, 5, 40, 100]}]})"
              : button;
  return std::string(R"({"name": ")") + name + R"(", "pages": [{"objects": [)" + objects + "]}]}";
}

// A package NAME.QzLibrary holding NAME.QIL built from the forms (file name: form text).
std::string BuildLibrary(TempDir& dir, const char* name, const std::map<std::string, std::string>& forms) {
  const fs::path source = fs::path(dir.File(std::string(name) + "-source"));
  fs::create_directories(source / "forms");
  fs::create_directories(source / "Resources" / "en.lproj");
  std::ofstream(source / "structure.xml") << kLibraryStructure;
  for (const auto& [file, text] : forms) {
    fs::create_directories((source / file).parent_path());
    std::ofstream(source / file) << text;
  }
  std::ofstream(source / "Resources" / "en.lproj" / "texts.xlf") << R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2"><file original="texts" source-language="en" datatype="plaintext"><body>
<trans-unit id="Buttons" resname="Buttons"><source>Push buttons</source></trans-unit>
<trans-unit id="OK_Win" resname="OK_Win"><source>OK (Windows)</source></trans-unit>
<trans-unit id="OK_Win_Tip" resname="OK_Win_Tip"><source>Closes the dialog</source></trans-unit>
</body></file></xliff>)";
  const fs::path package = fs::path(dir.File(std::string(name) + ".QzLibrary"));
  fs::create_directories(package);
  const std::string file = (package / (std::string(name) + ".QIL")).string();
  std::vector<std::string> problems;
  EXPECT_TRUE(BuildStructure(source.string(), file, problems)) << (problems.empty() ? "" : problems.back());
  fs::copy(source / "Resources", package / "Resources", fs::copy_options::recursive);
  return file;
}

class ObjectLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    InstallFormListServices();
    InstallMethodListServices();
  }
  void SetUp() override { CreateObjectLibraryManager(); }
  void TearDown() override {
    DeleteObjectLibraryManager();
    SetDefaultObjectLibraryPath(VString());
  }

  std::string Build(const char* name, const std::map<std::string, std::string>& forms) {
    return BuildLibrary(dir, name, forms);
  }
  VObjectLibDoc* Open(const std::string& file, bool restricted = false) {
    if (GetObjectLibraryManager()->OpenLibrary(VString(file.c_str()), restricted) != 0) return nullptr;
    return GetObjectLibraryManager()->FindLibraryByPath(VString(file.c_str()));
  }
  static VObjectLibItem* ItemNamed(VObjectLibDoc& doc, const char* key) {
    for (VObjectLibItem* item : doc.GetItems())
      if (item->GetNameKey().ToUTF8() == key) return item;
    return nullptr;
  }
  static VPictureLibrary* Pictures(VQzDatabase* database) {
    return database && database->GetPictureLibrary() ? database->GetPictureLibrary()->GetPictureLibrary() : nullptr;
  }

  TempDir dir;
};

TEST(ObjectLibraryItem, TheFormNameGivesCategoryNameKeyAndPlatform) {
  struct Case {
    const char* form;
    const char* category;
    const char* key;
    const char* fullName;
    sLONG platform;
  } cases[] = {
      {"Buttons;OK_Win", "Buttons", "OK_Win", "Buttons;OK_Win", 1},
      {"Shapes;Box_Macs", "Shapes", "Box_Macs", "Shapes;Box_Macs", 2},
      {"Shadow_Macintosh", "", "Shadow_Macintosh", "", 0},  // "_Mac" outside the last five characters
      {"A;B;C", "A", "B;C", "A;B;C", 0},
      {";Plain", "", "Plain", ";Plain", 0},
  };
  for (const Case& c : cases) {
    auto item = VRefPtr<VObjectLibItem>::Adopt(new VObjectLibItem(nullptr, nullptr, 1, VString(c.form)));
    EXPECT_EQ(item->GetCategory().ToUTF8(), c.category) << c.form;
    EXPECT_EQ(item->GetNameKey().ToUTF8(), c.key) << c.form;
    EXPECT_EQ(item->GetDisplayName().ToUTF8(), c.key) << c.form;
    EXPECT_EQ(item->GetFullName().ToUTF8(), c.fullName) << c.form;
    EXPECT_EQ(item->GetPlatform(), c.platform) << c.form;
  }
  auto win = VRefPtr<VObjectLibItem>::Adopt(new VObjectLibItem(nullptr, nullptr, 1, VString("OK_Win")));
  auto mac = VRefPtr<VObjectLibItem>::Adopt(new VObjectLibItem(nullptr, nullptr, 2, VString("OK_Mac")));
  auto both = VRefPtr<VObjectLibItem>::Adopt(new VObjectLibItem(nullptr, nullptr, 3, VString("OK")));
  EXPECT_TRUE(VObjectLibItem::IsShownForPlatforms(*win, 1));
  EXPECT_FALSE(VObjectLibItem::IsShownForPlatforms(*win, 2));
  EXPECT_FALSE(VObjectLibItem::IsShownForPlatforms(*mac, 1));
  EXPECT_TRUE(VObjectLibItem::IsShownForPlatforms(*mac, 3));
  EXPECT_TRUE(VObjectLibItem::IsShownForPlatforms(*both, 0));
  EXPECT_FALSE(VObjectLibItem::IsShownForPlatforms(*win, 0));
}

TEST_F(ObjectLibrary, ItemsAreTranslatedByTheLibrarysOwnTextsAndCategoriesAreSortedOnce) {
  const std::string file = Build("Parts", {{"forms/Buttons;OK_Win.json", ButtonForm("Buttons;OK_Win", false)},
                                           {"forms/Buttons;Cancel.json", ButtonForm("Buttons;Cancel", false)},
                                           {"forms/Arrows;Left.json", PictureForm("Arrows;Left")},
                                           {"tables/Cards/forms/Plain.json", PictureForm("Plain")}});
  VObjectLibDoc* doc = Open(file);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetItems().size(), 4u);
  VObjectLibItem* ok = ItemNamed(*doc, "OK_Win");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->GetCategory().ToUTF8(), "Push buttons");
  EXPECT_EQ(ok->GetDisplayName().ToUTF8(), "OK (Windows)");
  EXPECT_EQ(ok->GetComment().ToUTF8(), "Closes the dialog");
  EXPECT_EQ(ok->GetPlatform(), 1);
  ASSERT_TRUE(ItemNamed(*doc, "Cancel"));
  EXPECT_EQ(ItemNamed(*doc, "Cancel")->GetComment().ToUTF8(), "");  // no translation: no comment
  ASSERT_TRUE(ItemNamed(*doc, "Plain"));
  EXPECT_TRUE(ItemNamed(*doc, "Plain")->GetTable()) << "a table's form is an item too";
  std::vector<std::string> categories;
  for (const VString& c : doc->GetCategories()) categories.push_back(c.ToUTF8());
  EXPECT_EQ(categories, (std::vector<std::string>{"Arrows", "Push buttons"}));
  EXPECT_TRUE(CompareLibraryItems(*ItemNamed(*doc, "Left"), *ok));
}

TEST_F(ObjectLibrary, TheSamePathTwiceMakesOneDocument) {
  const std::string file = Build("Parts", {{"forms/Left.json", PictureForm("Left")}});
  ASSERT_TRUE(OpenObjectLibrary(VString(file.c_str()), false));
  // The package's path opens the library file inside it.
  const std::string package = fs::path(file).parent_path().string();
  ASSERT_TRUE(OpenObjectLibrary(VString((package + "/").c_str()), false));
  ASSERT_EQ(GetObjectLibraryManager()->GetLibraries().size(), 1u);
  VObjectLibDoc* doc = GetObjectLibraryManager()->GetLibraries()[0];
  EXPECT_EQ(doc->GetItems().size(), 1u) << "loaded once";
  EXPECT_EQ(FindObjectLibraryByUUID(doc->GetLibraryUUID()), doc);
  EXPECT_EQ(FindObjectLibraryByUUID(VString("5A1E0C0DE0000000000000000000FFFF")), nullptr);
}

TEST_F(ObjectLibrary, AMissingLibraryFileGivesMinus38AndTheAlert) {
  const fs::path package = fs::path(dir.File("Empty.QzLibrary"));
  fs::create_directories(package);
  EXPECT_EQ(GetObjectLibraryManager()->OpenLibrary(VString((package / "Empty.QIL").string().c_str()), false), -38);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenObjectLibrary(VString(package.string().c_str()), false));
  EXPECT_FALSE(OpenObjectLibrary(VString(dir.File("notes.txt").c_str()), false));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "The object library could not be opened.\nThe object library could not be opened.\n");
  EXPECT_TRUE(GetObjectLibraryManager()->GetLibraries().empty());
}

TEST_F(ObjectLibrary, ALibraryFileThatDoesNotOpenIsAnErrorWithTheAlert) {
  const fs::path package = fs::path(dir.File("Bad.QzLibrary"));
  fs::create_directories(package);
  std::ofstream(package / "Bad.QIL") << "this is not a structure file at all";
  EXPECT_NE(GetObjectLibraryManager()->OpenLibrary(VString((package / "Bad.QIL").string().c_str()), false), 0);
  EXPECT_TRUE(GetObjectLibraryManager()->GetLibraries().empty());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenObjectLibrary(VString(package.string().c_str()), false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "The object library could not be opened.\n");
  EXPECT_TRUE(GetObjectLibraryManager()->GetLibraries().empty());
}

TEST_F(ObjectLibrary, ASharedPictureIsDeletedAtCloseOnlyWhenBothItemsAreGone) {
  const std::string file = Build("Parts", {{"forms/Left.json", PictureForm("Left")},
                                           {"forms/Right.json", PictureForm("Right")}});
  {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(file.c_str()), false);
    ASSERT_TRUE(library);
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(8, 8));
    gc->SetFillColor(VColor(0, 0, 255));
    gc->FillRect(VRect(0, 0, 8, 8));
    gc->Flush();
    VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
    sLONG number = 12;
    ASSERT_EQ(Pictures(library.Get())->SetPicture(number, VString("Logo"), VPicture(data.Get()), 0), VE_OK);
  }
  auto pictureThere = [&] {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(file.c_str()), true);
    VString name;
    return library && Pictures(library.Get())->GetPictureName(12, name);
  };
  ASSERT_TRUE(pictureThere());
  VObjectLibDoc* doc = Open(file);
  ASSERT_TRUE(doc);
  VObjectLibResourceEntry* entry = doc->FindResourceEntry(doc->GetLibraryDatabase(), kLibResPicture, 12, nullptr);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetUseCount(), 2);
  EXPECT_TRUE(doc->RemoveItem(ItemNamed(*doc, "Left")));
  EXPECT_EQ(entry->GetUseCount(), 1);
  CloseObjectLibrary(doc);
  EXPECT_TRUE(pictureThere()) << "Right still shows it";
  doc = Open(file);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetItems().size(), 1u);
  EXPECT_TRUE(doc->RemoveItem(ItemNamed(*doc, "Right")));
  EXPECT_TRUE(pictureThere()) << "deleted when the library closes, not before";
  CloseObjectLibrary(doc);
  EXPECT_FALSE(pictureThere());
}

TEST_F(ObjectLibrary, ARemovedObjectsMethodCodeGoesWhenTheLibraryCloses) {
  const std::string file = Build("Parts", {{"forms/Go.json", ButtonForm("Go", false)}});
  sLONG code = 0;
  auto codeThere = [&] {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(file.c_str()), true);
    std::vector<uBYTE> bytes;
    return library && library->GetPseudoResourceManager()->GetResource(kResType_MethodCode, code, bytes);
  };
  VObjectLibDoc* doc = Open(file);
  ASSERT_TRUE(doc);
  for (VObjectLibResourceEntry* e : doc->GetResourceEntries())
    if (e->GetType() == kLibResCode) code = e->GetID();
  ASSERT_GT(code, 0);
  CloseObjectLibrary(doc);
  ASSERT_TRUE(codeThere());
  doc = Open(file);
  ASSERT_TRUE(doc && doc->RemoveItem(ItemNamed(*doc, "Go")));
  CloseObjectLibrary(doc);
  EXPECT_FALSE(codeThere());
}

TEST_F(ObjectLibrary, TheBuiltInLibraryIsReadOnly) {
  const std::string file = Build("ObjectLib", {{"forms/Go.json", ButtonForm("Go", false)}});
  SetDefaultObjectLibraryPath(VString(file.c_str()));
  VObjectLibDoc* doc = Open(file);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->IsBuiltIn());
  EXPECT_FALSE(doc->IsModifiable());
  ASSERT_TRUE(doc->GetLibraryDatabase());
  EXPECT_FALSE(doc->GetLibraryDatabase()->IsWritable()) << "even though the file could be written";
  EXPECT_EQ(doc->GetItems().size(), 1u) << "methods are kept: it is not restricted";
}

// Opened under another spelling of its path (a link, "//", "./"), it is still the built-in one.
TEST_F(ObjectLibrary, TheBuiltInLibraryUnderAnotherSpellingIsTheBuiltInOne) {
  const std::string file = Build("ObjectLib", {{"forms/Go.json", ButtonForm("Go", false)}});
  SetDefaultObjectLibraryPath(VString(file.c_str()));
  const fs::path link = fs::path(dir.File("linked"));
  fs::create_directory_symlink(fs::path(file).parent_path(), link);
  const fs::path through = fs::path(file).parent_path();
  for (const std::string& other : {(link / fs::path(file).filename()).string(),
                                   through.string() + "//" + fs::path(file).filename().string(),
                                   (through / "." / fs::path(file).filename()).string()}) {
    VObjectLibDoc* doc = Open(other);
    ASSERT_TRUE(doc) << other;
    EXPECT_TRUE(doc->IsBuiltIn()) << other;
    EXPECT_FALSE(doc->IsModifiable()) << other;
    EXPECT_EQ(Open(file), doc) << "one document for both spellings";
    GetObjectLibraryManager()->CloseLibrary(doc);
  }
}

TEST_F(ObjectLibrary, ARestrictedLibraryOffersNoObjectWithAMethodEvenInAGroup) {
  const std::string file = Build("Parts", {{"forms/Go.json", ButtonForm("Go", false)},
                                           {"forms/Grouped.json", ButtonForm("Grouped", true)},
                                           {"forms/Left.json", PictureForm("Left")}});
  VObjectLibDoc* doc = Open(file, true);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->IsModifiable());
  ASSERT_EQ(doc->GetItems().size(), 1u);
  EXPECT_EQ(doc->GetItems()[0]->GetNameKey().ToUTF8(), "Left");
}

TEST_F(ObjectLibrary, RenamingToItsOwnNameDoesNothingAndToATakenNameIsRefused) {
  const std::string file = Build("Parts", {{"forms/Left.json", PictureForm("Left")},
                                           {"forms/Right.json", PictureForm("Right")}});
  VObjectLibDoc* doc = Open(file);
  ASSERT_TRUE(doc);
  VObjectLibItem* left = ItemNamed(*doc, "Left");
  ASSERT_TRUE(left);
  EXPECT_FALSE(doc->RenameItem(left, VString("Left")));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(doc->RenameItem(left, VString("Right")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "An object of this name is already in the library.\n");
  VFormList* forms = doc->GetLibraryDatabase()->GetProjectFormList();
  EXPECT_GT(forms->GetEntryValueByName(VString("Left")), 0);
  EXPECT_TRUE(doc->RenameItem(left, VString("Arrows;Left")));
  EXPECT_EQ(forms->GetEntryValueByName(VString("Left")), 0);
  EXPECT_GT(forms->GetEntryValueByName(VString("Arrows;Left")), 0);
  // Names are stored on 31 characters: one that is another's past them is that name.
  const std::string stored = "Arrows;Right_pointing_the_way_1";
  ASSERT_EQ(stored.size(), 31u);
  VObjectLibItem* right = ItemNamed(*doc, "Right");
  ASSERT_TRUE(right);
  EXPECT_TRUE(doc->RenameItem(right, VString((stored).c_str())));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(doc->RenameItem(left, VString((stored + "_and_more").c_str())));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "An object of this name is already in the library.\n");
  EXPECT_GT(forms->GetEntryValueByName(VString("Arrows;Left")), 0) << "kept its name";
}

// The window of a library: its grid, its filters and the edit actions of its forms' code.
class ObjectLibraryWindow : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Host"><table name="T"><field name="f" type="10" limiting_length="9"/></table></base>)");
    VQzDatabase::SetCurrentDatabase(db->Database());
    InstallChooserObjects();
    InstallObjectLibraryWindow();
    CreateObjectLibraryManager();
  }
  void TearDown() override {
    while (GetObjectLibraryManager() && !GetObjectLibraryManager()->GetLibraries().empty()) {
      VObjectLibDoc* doc = GetObjectLibraryManager()->GetLibraries().front();
      if (VQzDialog* window = doc->GetWindow()) {
        // As its close box closes it.
        window->Close();
      } else {
        CloseObjectLibrary(doc);
      }
    }
    DeleteObjectLibraryManager();
    SetObjectLibraryWindowMaker(nullptr);
    SetDefaultObjectLibraryPath(VString());
    VQzDatabase::SetCurrentDatabase(nullptr);
    CloseDialogSession();
  }
  VObjectLibWindowDelegate* Window(const std::string& file) {
    if (!OpenObjectLibrary(VString(file.c_str()), false)) return nullptr;
    VObjectLibDoc* doc = GetObjectLibraryManager()->FindLibraryByPath(VString(file.c_str()));
    return doc && doc->GetWindow() ? dynamic_cast<VObjectLibWindowDelegate*>(doc->GetWindow()->GetDelegate()) : nullptr;
  }
  static std::vector<std::string> Shown(VObjectLibWindowDelegate& window) {
    std::vector<std::string> out;
    if (const VChooserItems* cells = window.GetCells())
      for (VAdvancedChooserItem* cell : *cells) out.push_back(cell->GetText() ? cell->GetText()->ToUTF8() : "?");
    return out;
  }
  TempDir dir;
};

TEST_F(ObjectLibraryWindow, TheGridShowsTheObjectsInOrderFilteredByCategoryAndPlatform) {
  const std::string file = BuildLibrary(dir, "Parts", {{"forms/b.json", PictureForm("Buttons;OK_Win")},
                                                       {"forms/a.json", PictureForm("Buttons;Apply_Mac")},
                                                       {"forms/c.json", PictureForm("Arrows;Left")}});
  VObjectLibWindowDelegate* window = Window(file);
  ASSERT_TRUE(window);
  VQzDialog* dialog = window->GetDialog();
  ASSERT_TRUE(window->GetChooser()) << "the form has its grid";
  EXPECT_EQ(Shown(*window), (std::vector<std::string>{"Left", "Apply_Mac", "OK (Windows)"}));
  EXPECT_EQ(dialog->GetLongVariable(VString("C_CellsCount")), 3);
  EXPECT_EQ(dialog->GetLongVariable(VString("C_CurrentCell")), 0);
  VString text;
  dialog->GetTextVariable(VString("C_ObjectName"), text);
  EXPECT_EQ(text.ToUTF8(), "Left");
  VString title;
  dialog->GetTitle(title);
  EXPECT_EQ(title.ToUTF8(), "Object Library : Parts");
  window->FillChooser(dialog, VString("Push buttons"));
  EXPECT_EQ(Shown(*window), (std::vector<std::string>{"Apply_Mac", "OK (Windows)"}));
  dialog->SetLongVariable(VString("bObjectLibFilterWin"), 1);
  window->FillChooser(dialog, VString("All Objects"));
  EXPECT_EQ(Shown(*window), (std::vector<std::string>{"Left", "Apply_Mac"}));
  dialog->SetLongVariable(VString("bObjectLibFilterMac"), 1);
  window->FillChooser(dialog, VString());
  EXPECT_EQ(Shown(*window), (std::vector<std::string>{"Left"})) << "both set: objects for both platforms only";
  // Opened again: the same window comes to the front.
  EXPECT_TRUE(OpenObjectLibrary(VString(file.c_str()), false));
  EXPECT_EQ(GetObjectLibraryManager()->GetLibraries().size(), 1u);
}

TEST_F(ObjectLibraryWindow, CopiedObjectsCarryTheLibraryAndAreNotTakenBackByIt) {
  const std::string file = BuildLibrary(dir, "Parts", {{"forms/c.json", PictureForm("Arrows;Left")}});
  const std::string other = BuildLibrary(dir, "Other", {{"forms/d.json", PictureForm("Right")}});
  VObjectLibWindowDelegate* window = Window(file);
  ASSERT_TRUE(window);
  VScrap* clipboard = VScrap::GetPublicScrap();
  ASSERT_TRUE(clipboard);
  window->ExecuteAction(VString("copy_current_item"));
  const ScrapKind objects = VScrapKindManager::Get()->GetCode(VString(kLayoutObjectScrapKind));
  EXPECT_TRUE(clipboard->HasData(objects));
  EXPECT_TRUE(clipboard->HasData(VScrapKindManager::Get()->GetCode(VString(kObjectLibraryScrapKind))));
  EXPECT_FALSE(window->CanAcceptDrop(window->GetChooser(), clipboard)) << "its own objects";
  // Two marked cells: the objects of both forms.
  const std::string two = BuildLibrary(dir, "Two", {{"forms/a.json", PictureForm("Up")}, {"forms/b.json", PictureForm("Down")}});
  VObjectLibWindowDelegate* both = Window(two);
  ASSERT_TRUE(both && both->GetCells() && both->GetCells()->size() == 2u);
  for (VAdvancedChooserItem* cell : *both->GetCells()) both->GetChooser()->MarkItem(cell, true);
  both->ExecuteAction(VString("copy_current_item"));
  {
    auto reader = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(both->GetDocument()->GetLibraryDatabase()));
    sLONG count = 0;
    LayoutObject* chain = reader->ReadObjectsFromScrap(clipboard);
    for (LayoutObject* o = chain; o; o = o->next) ++count;
    EXPECT_EQ(count, 2);
    while (chain) {  // the reader's chain is the caller's
      LayoutObject* following = chain->next;
      delete chain;
      chain = following;
    }
  }
  window->ExecuteAction(VString("copy_current_item"));
  VObjectLibWindowDelegate* target = Window(other);
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->CanAcceptDrop(target->GetChooser(), clipboard));
  // Pasted into the other library: one new object, current in its grid.
  target->ExecuteAction(VString("paste_clipboard"));
  ASSERT_EQ(target->GetDocument()->GetItems().size(), 2u);
  EXPECT_EQ(target->GetDialog()->GetLongVariable(VString("C_CellsCount")), 2);
  VString name;
  target->GetDialog()->GetTextVariable(VString("C_ObjectName"), name);
  EXPECT_EQ(name.ToUTF8().rfind("Object ", 0), 0u) << name.ToUTF8();
  // Its form inherits from none.
  VObjectLibItem* pasted = target->GetDocument()->GetItems().back();
  VLayoutDocument* form = LoadLibraryForm(target->GetDocument()->GetLibraryDatabase(), nullptr, pasted->GetFormNumber());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->GetProperties().inheritedTable, -1);
  form->Release();
}

// As the mover answers when its dialog is cancelled.
TEST_F(ObjectLibraryWindow, APasteTheMoverRefusesAddsNoItemNoFormAndNoCode) {
  const std::string file = BuildLibrary(dir, "Parts", {{"forms/a.json", ButtonForm("Up", false)}});
  const std::string other = BuildLibrary(dir, "Other", {{"forms/d.json", PictureForm("Right")}});
  VObjectLibWindowDelegate* window = Window(file);
  ASSERT_TRUE(window && window->GetCells() && window->GetCells()->size() == 1u);
  window->GetChooser()->MarkItem(window->GetCells()->front(), true);
  window->ExecuteAction(VString("copy_current_item"));
  VObjectLibWindowDelegate* target = Window(other);
  ASSERT_TRUE(target);
  VQzDatabase* library = target->GetDocument()->GetLibraryDatabase();
  CPseudoResManager* store = library->GetPseudoResourceManager();
  const sLONG code = store->CountResourcesOfType(kResType_MethodCode);
  const sLONG forms = library->GetProjectFormList()->CountForms();
  LayoutScrapHooks refusing;
  refusing.resolvePaste = [](VLayoutDocument&, LayoutObject*, VScrap&) { return LayoutPasteResult::refused; };
  SetLayoutScrapHooks(refusing);
  target->ExecuteAction(VString("paste_clipboard"));
  SetLayoutScrapHooks(LayoutScrapHooks());
  EXPECT_EQ(target->GetDocument()->GetItems().size(), 1u);
  EXPECT_EQ(library->GetProjectFormList()->CountForms(), forms);
  EXPECT_EQ(store->CountResourcesOfType(kResType_MethodCode), code) << "the button's code went with it";
}

TEST_F(ObjectLibraryWindow, CopyingSeveralObjectsWithMethodsStoresNoCodeIntoTheLibrary) {
  const std::string file = BuildLibrary(dir, "Two", {{"forms/a.json", ButtonForm("Up", false)},
                                                     {"forms/b.json", ButtonForm("Down", false)},
                                                     {"forms/c.json", ButtonForm("Left", false)}});
  const std::string other = BuildLibrary(dir, "Other", {{"forms/d.json", PictureForm("Right")}});
  VObjectLibWindowDelegate* window = Window(file);
  ASSERT_TRUE(window && window->GetCells() && window->GetCells()->size() == 3u);
  CPseudoResManager* store = window->GetDocument()->GetLibraryDatabase()->GetPseudoResourceManager();
  const sLONG before = store->CountResourcesOfType(kResType_MethodCode);
  EXPECT_EQ(before, 3);
  for (VAdvancedChooserItem* cell : *window->GetCells()) window->GetChooser()->MarkItem(cell, true);
  window->ExecuteAction(VString("copy_current_item"));
  window->ExecuteAction(VString("copy_current_item"));
  EXPECT_EQ(store->CountResourcesOfType(kResType_MethodCode), before);
  // The code went with the objects: pasted elsewhere, each button brings its own.
  VObjectLibWindowDelegate* target = Window(other);
  ASSERT_TRUE(target);
  CPseudoResManager* otherStore = target->GetDocument()->GetLibraryDatabase()->GetPseudoResourceManager();
  const sLONG otherBefore = otherStore->CountResourcesOfType(kResType_MethodCode);
  target->ExecuteAction(VString("paste_clipboard"));
  ASSERT_EQ(target->GetDocument()->GetItems().size(), 2u);
  EXPECT_EQ(otherStore->CountResourcesOfType(kResType_MethodCode), otherBefore + 3);
}

TEST_F(ObjectLibraryWindow, ARestrictedLibraryDeletesNothingThroughActions) {
  const std::string file = BuildLibrary(dir, "Parts", {{"forms/c.json", PictureForm("Arrows;Left")}});
  ASSERT_TRUE(OpenObjectLibrary(VString(file.c_str()), true));
  VObjectLibDoc* doc = GetObjectLibraryManager()->FindLibraryByPath(VString(file.c_str()));
  ASSERT_TRUE(doc && doc->GetWindow());
  auto* window = dynamic_cast<VObjectLibWindowDelegate*>(doc->GetWindow()->GetDelegate());
  ASSERT_TRUE(window && window->GetCells() && window->GetCells()->size() == 1u);
  window->GetChooser()->MarkItem(window->GetCells()->front(), true);
  // Form code can send any action text.
  window->ExecuteAction(VString("cut_current_item"));
  window->ExecuteAction(VString("clear_current_item"));
  EXPECT_EQ(doc->GetItems().size(), 1u);
  doc->GetWindow()->Close();
  ASSERT_TRUE(GetObjectLibraryManager()->GetLibraries().empty());
  VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(file.c_str()), true);
  ASSERT_TRUE(library && library->GetProjectFormList());
  EXPECT_EQ(library->GetProjectFormList()->CountForms(), 1) << "the form is still in the file";
}

TEST_F(ObjectLibraryWindow, TheBuiltInLibraryDeletesNothingButCopies) {
  const std::string file = BuildLibrary(dir, "ObjectLib", {{"forms/c.json", PictureForm("Arrows;Left")}});
  SetDefaultObjectLibraryPath(VString(file.c_str()));
  VObjectLibWindowDelegate* window = Window(file);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetDialog()->GetFormName().ToUTF8(), "ObjectLibrary");
  uLONG bits = 0;
  window->GetAllowedActions(window->GetChooser(), window->GetSelectedCells(), bits);
  EXPECT_EQ(bits & 0x3C, 0x08u) << "copy only";
  window->KeyDown(window->GetChooser(), 46, false);
  window->ObjectClicked(window->GetDialog(), 0, VString("b_C_Del"));
  window->ExecuteAction(VString("rename_current_item"));
  EXPECT_EQ(window->GetDocument()->GetItems().size(), 1u);
  EXPECT_EQ(Shown(*window).size(), 1u);
  // Its thumbnail size is written to the user's settings file as the window closes.
  VPreferences* settings = db->Database()->GetUserPreferences();
  ASSERT_TRUE(settings);
  window->GetDialog()->SetLongVariable(VString("OL_ThumbSize"), 64);
  window->GetDialog()->Close();
  EXPECT_FALSE(settings->IsChanged()) << "flushed";
  const fs::path stored = GetStandardFolder(5, false, db->Database()) / "preferences.QzPreferences";
  std::ifstream in(stored);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("64"), std::string::npos) << stored << ": " << text;
}

}  // namespace
