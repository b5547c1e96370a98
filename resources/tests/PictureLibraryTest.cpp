#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureQDBridgeBase.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/PseudoResourceFolder.h"
#include "resources/VLegacyIcons.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VQzPicturePasteboard.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "resources/VResourceChain.h"
#include "resources/VStyleSheetManager_resource.h"
#include "platform/fundus/VValueBag.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

constexpr OsType kThumbnails = MakeOsType('q', 'p', 'c', 't');

VPicture Filled(sLONG w, sLONG h, const VColor& color) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  gc->SetFillColor(color);
  gc->FillRect(VRect(0, 0, w, h));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

// A structure with its resources in a manager, as an opened database has them.
struct Library {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  CPseudoResManager resources;
  VRefPtr<VQzPictureManager> pictures;
  Library() {
    auto store = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    resources.SetMainContainer(store.Get());
    pictures = VRefPtr<VQzPictureManager>::Adopt(new VQzPictureManager(dir.File("Resources"), -1, &resources));
  }
  ~Library() {
    pictures = nullptr;
    resources.CloseAll(false);
    base->Close();
  }
  VPictureLibrary& Get() { return *pictures->GetPictureLibrary(); }
  // A resource chain of one new legacy resource file (null when it cannot be made).
  VRefPtr<VResourceChain> NewChain(const char* name, sWORD& outRef) {
    const std::string path = dir.File(name);
    if (CreateLegacyResourceFile(path) != 0 || OpenResourceFileOfFile(path, false, outRef) != 0) return nullptr;
    auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddResourceFile(outRef, true);
    return chain;
  }
};

TEST(PictureReferences, LongAndShortFormsAreTheSame) {
  struct Case {
    const char* text;
    sWORD kind;
    sWORD length;
  } cases[] = {{"var:v", 2, 4}, {"!v", 2, 1}, {"file:a/b.png", 1, 5}, {"#a.png", 1, 1}, {"PICT:12", 3, 5},
               {":12", 3, 1},   {"cicn:3", 4, 5}, {"*3", 4, 1}, {"pictlib:5", 5, 8}, {"?5", 5, 1}, {"plain", 0, 0}};
  for (const Case& c : cases) {
    sWORD length = -1;
    EXPECT_EQ(ParsePictureReferencePrefix(VString(c.text), length), c.kind) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  VString text;
  EXPECT_EQ(MakePictureReferenceById(text, 5, 12, true).ToUTF8(), "?12");
  EXPECT_EQ(MakePictureReferenceById(text, 5, 12, false).ToUTF8(), "pictlib:12");
  EXPECT_TRUE(MakePictureReference(text, 9, VString("x"), false).IsEmpty());

  Library library;
  sLONG number = 5;
  ASSERT_EQ(library.Get().SetPicture(number, VString("Logo"), Filled(20, 10, VColor(255, 0, 0)), 0), VE_OK);
  std::unique_ptr<VQzPictureProxy> shortForm(NewPictureProxyFromReference(library.pictures.Get(), VString("?5")));
  std::unique_ptr<VQzPictureProxy> longForm(NewPictureProxyFromReference(library.pictures.Get(), VString("pictlib:5")));
  ASSERT_TRUE(shortForm && longForm);
  EXPECT_TRUE(*shortForm == *longForm);
  EXPECT_EQ(shortForm->GetPicture().GetWidth(), 20);
  EXPECT_TRUE(shortForm->GetReference(text));
  EXPECT_EQ(text.ToUTF8(), "pictlib:5");
  EXPECT_FALSE(NewPictureProxyFromReference(library.pictures.Get(), VString("?5x")));
  EXPECT_FALSE(NewPictureProxyFromReference(library.pictures.Get(), VString("PICT:5")));
}

TEST(PictureLibrary, ThumbnailsOnlyAbove160Pixels) {
  Library library;
  CPseudoResContainer* store = library.resources.GetCurrentContainer();
  struct Case {
    sLONG number, w, h;
    bool thumbnail;
  } cases[] = {{1, 160, 160, false}, {2, 161, 20, true}, {3, 20, 200, true}, {4, 40, 40, false}};
  for (const Case& c : cases) {
    sLONG number = c.number;
    ASSERT_EQ(library.Get().SetPicture(number, VString("p"), Filled(c.w, c.h, VColor(0, 0, 255)), 0), VE_OK);
    EXPECT_EQ(store->HasResource(kThumbnails, c.number), c.thumbnail) << c.number;
    VPicture thumb;
    EXPECT_EQ(library.Get().CopyThumbnail(c.number, thumb), c.thumbnail);
    if (c.thumbnail) {
      EXPECT_EQ(thumb.GetWidth(), 69);
      EXPECT_EQ(thumb.GetHeight(), 60);
    }
  }
  // A large picture made small loses its thumbnail.
  ASSERT_EQ(library.Get().ReplacePictureData(2, Filled(10, 10, VColor(0, 255, 0))), VE_OK);
  EXPECT_FALSE(store->HasResource(kThumbnails, 2));
}

TEST(PictureLibrary, IndexNumbersAndChanges) {
  Library library;
  VPictureLibrary& lib = library.Get();
  sLONG a = 0, b = 0;
  ASSERT_EQ(lib.SetPicture(a, VString("Alpha"), Filled(4, 4, VColor(1, 2, 3)), VPictureLibrary::kModeNew), VE_OK);
  ASSERT_EQ(lib.SetPicture(b, VString("Beta"), Filled(4, 4, VColor(1, 2, 3)), VPictureLibrary::kModeNew), VE_OK);
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
  sLONG found = 0;
  EXPECT_TRUE(lib.FindPictureByName(VString("beta"), found));
  EXPECT_EQ(found, b);
  // By name: the picture of that name is replaced, and the change counter moves on.
  const uLONG stamp = lib.GetStamp();
  sLONG same = 999;
  ASSERT_EQ(lib.SetPicture(same, VString("Alpha"), Filled(8, 8, VColor(9, 9, 9)), VPictureLibrary::kModeByName), VE_OK);
  EXPECT_EQ(same, a);
  EXPECT_NE(lib.GetStamp(), stamp);
  VPicture picture;
  ASSERT_TRUE(lib.CopyPicture(a, picture));
  EXPECT_EQ(picture.GetWidth(), 8);
  EXPECT_EQ(lib.NewListOfPictureIds(), (std::vector<sLONG>{a, b}));
  std::unique_ptr<VPicture> byName(lib.GetPictureByName(VString("ALPHA")));
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->GetWidth(), 8);
  EXPECT_EQ(lib.GetPictureByName(VString("Gamma")), nullptr);
  EXPECT_EQ(lib.NewPicture(999), nullptr);
  EXPECT_FALSE(lib.CopyPictureByName(VString("Gamma"), picture));
  std::unique_ptr<VQzPictureProxy> proxy(lib.NewPictureProxyByName(VString("beta"), nullptr));
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->GetNumber(), b);
  EXPECT_EQ(proxy->GetPicture().GetWidth(), 4);
  EXPECT_EQ(lib.NewPictureProxyByName(VString("Gamma"), nullptr), nullptr);
  // Small pictures have no thumbnail: the thumbnail proxy shows the picture itself.
  std::unique_ptr<VQzPictureProxy> thumbnail(lib.NewThumbnailProxy(a));
  EXPECT_EQ(thumbnail->GetCache(), lib.GetPictureCache());
  EXPECT_EQ(thumbnail->GetPicture().GetWidth(), 8);
  // A second library on the same resources reads the stored index.
  VPictureLibrary* again = new VPictureLibrary(&library.resources);
  EXPECT_EQ(again->GetPictures().size(), 2u);
  VString name;
  EXPECT_TRUE(again->GetPictureName(b, name));
  EXPECT_EQ(name.ToUTF8(), "Beta");
  again->Release();
  ASSERT_EQ(lib.RemovePicture(a), VE_OK);
  EXPECT_FALSE(lib.CopyPicture(a, picture));
  EXPECT_NE(lib.RemovePicture(a), VE_OK);
}

TEST(PictureLibrary, UnusedBlocksAreWashedAfterTenMinutes) {
  VVirtualClock clock;
  StClockInstaller installed(&clock);
  Library library;
  sLONG number = 7;
  ASSERT_EQ(library.Get().SetPicture(number, VString("w"), Filled(4, 4, VColor(5, 5, 5)), 0), VE_OK);
  {
    VPicture picture;
    ASSERT_TRUE(library.Get().CopyPicture(7, picture));
  }
  VQzPictureProxyCache_PictLib* cache = library.Get().GetPictureCache();
  EXPECT_EQ(cache->CountBlocks(), 1u);
  clock.AdvanceMilliseconds(5 * 60 * 1000);
  EXPECT_FALSE(library.pictures->AutoWash());  // not yet time
  EXPECT_EQ(cache->CountBlocks(), 1u);
  clock.AdvanceMilliseconds(6 * 60 * 1000);  // eleven minutes unused
  EXPECT_TRUE(library.pictures->AutoWash());
  EXPECT_EQ(cache->CountBlocks(), 0u);
  // A block whose picture a value still holds stays.
  VPicture held;
  ASSERT_TRUE(library.Get().CopyPicture(7, held));
  clock.AdvanceMilliseconds(11 * 60 * 1000);
  EXPECT_TRUE(library.pictures->AutoWash());
  EXPECT_EQ(cache->CountBlocks(), 1u);
}

// The picture library the localized example brings in its resources folder, which qzbuild
// imports: picture 5, "Logo", 200 x 100 with its thumbnail. QZ_WRITE_EXAMPLE_LIBRARY=1 writes it.
TEST(PictureLibrary, TheExampleLibraryImports) {
  const std::filesystem::path folder = QZ_SOURCE_DIR "/examples/localized/resources";
  if (std::getenv("QZ_WRITE_EXAMPLE_LIBRARY")) {
    Library source;
    sLONG number = 5;
    VPicture logo = Filled(200, 100, VColor(0, 90, 160));
    ASSERT_EQ(source.Get().SetPicture(number, VString("Logo"), logo, 0), VE_OK);
    ASSERT_TRUE(ExportAllResources(folder, *source.resources.GetMainContainer()));
  }
  Library library;
  std::string problems;
  ASSERT_TRUE(ImportAllResources(folder / "AllResources.xml", *library.resources.GetMainContainer(), &problems))
      << problems;
  VPictureLibrary* lib = new VPictureLibrary(&library.resources);
  ASSERT_EQ(lib->GetPictures().size(), 1u);
  EXPECT_EQ(lib->GetPictures()[0].first, 5);
  EXPECT_EQ(lib->GetPictures()[0].second.ToUTF8(), "Logo");
  VPicture picture, thumbnail;
  ASSERT_TRUE(lib->CopyPicture(5, picture));
  EXPECT_EQ(picture.GetWidth(), 200);
  EXPECT_EQ(picture.GetHeight(), 100);
  ASSERT_TRUE(lib->CopyThumbnail(5, thumbnail));
  EXPECT_EQ(thumbnail.GetWidth(), 69);
  lib->Release();
}

TEST(PictureManager, ResourcePicturesComeThroughTheChainUntilMarkedDirty) {
  Library library;
  sWORD ref = -1;
  VRefPtr<VResourceChain> chain = library.NewChain("Pictures.rsrc", ref);
  ASSERT_TRUE(chain);
  std::vector<uint8_t> red, blue;
  ASSERT_EQ(Filled(20, 10, VColor(255, 0, 0)).SaveToBlob(red), VE_OK);
  ASSERT_EQ(Filled(30, 10, VColor(0, 0, 255)).SaveToBlob(blue), VE_OK);
  ASSERT_EQ(chain->AddResourceToFile(ref, red.data(), red.size(), MakeOsType('Q', 'P', 'C', 'T'), 7, VString()), 0);
  ASSERT_EQ(chain->AddResourceToFile(ref, "x", 1, MakeOsType('P', 'I', 'C', 'T'), 7, VString("Badge")), 0);
  library.pictures->SetResourceChain(chain.Get());

  VPicture picture;
  VString name;
  library.pictures->GetPICTPicture(7, picture, &name);
  EXPECT_EQ(picture.GetWidth(), 20);
  EXPECT_EQ(name.ToUTF8(), "Badge");
  std::unique_ptr<VQzPictureProxy> proxy(NewPictureProxyFromReference(library.pictures.Get(), VString(":7")));
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->GetKind(), 3);
  EXPECT_EQ(proxy->GetPicture().GetWidth(), 20);
  VString reference;
  proxy->GetReference(reference);
  EXPECT_EQ(reference.ToUTF8(), "PICT:7");
  // A changed resource shows once the cache is told.
  ASSERT_EQ(chain->AddResourceToFile(ref, blue.data(), blue.size(), MakeOsType('Q', 'P', 'C', 'T'), 7, VString()), 0);
  EXPECT_TRUE(proxy->IsUpToDate());
  library.pictures->InvalidateResourcePicture(MakeOsType('P', 'I', 'C', 'T'), 7);
  EXPECT_FALSE(proxy->IsUpToDate());
  EXPECT_TRUE(proxy->Update());
  EXPECT_EQ(proxy->GetPicture().GetWidth(), 30);
  // Neither resource: nothing; a colour icon without its stored picture: an empty picture.
  std::unique_ptr<VQzPictureProxy> none(NewPictureProxyFromReference(library.pictures.Get(), VString("PICT:8")));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->GetPicture().IsEmpty());
  ASSERT_EQ(chain->AddResourceToFile(ref, "icon", 4, MakeOsType('c', 'i', 'c', 'n'), 3, VString()), 0);
  picture = Filled(5, 5, VColor(0, 0, 0));
  library.pictures->GetCicnPicture(3, picture);
  EXPECT_TRUE(picture.IsEmpty());
  EXPECT_EQ(library.pictures->RetainCacheOfType(MakeOsType('T', 'E', 'X', 'T')), nullptr);
  library.pictures->SetResourceChain(nullptr);
}


// Big-endian bytes of a colour icon 4 x 2, 8 bits a pixel: a colour table whose entries are not
// in value order, a mask that keeps row 0 and the first two pixels of row 1.
std::vector<uBYTE> ColourIcon() {
  std::vector<uBYTE> b;
  auto word = [&](uWORD w) { b.push_back(uBYTE(w >> 8)), b.push_back(uBYTE(w)); };
  auto bitmap = [&](uWORD rowBytes) { word(0), word(0), word(rowBytes), word(0), word(0), word(2), word(4); };
  bitmap(0x8000 | 4);                                     // pixel map: address, row bytes, bounds
  for (uWORD w : {0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0}) word(w);  // pixel size 8 at 32
  bitmap(2);                                              // mask
  bitmap(2);                                              // one-bit icon
  word(0), word(0);                                       // handle
  for (uBYTE m : {0xF0, 0, 0xC0, 0}) b.push_back(m);      // mask rows
  for (int i = 0; i < 4; ++i) b.push_back(0xFF);          // one-bit rows
  word(0), word(0), word(0), word(1);                     // seed, flags, two entries
  word(7), word(0xFFFF), word(0), word(0);                // value 7: red
  word(2), word(0), word(0), word(0xFFFF);                // value 2: blue
  for (uBYTE p : {7, 2, 7, 2, 2, 7, 2, 7}) b.push_back(p);
  return b;
}

TEST(LegacyIcons, ColourIconsBecomePicturesWithTheirMask) {
  const std::vector<uBYTE> cicn = ColourIcon();
  VPreparedColorIcon icon;
  ASSERT_TRUE(PrepareColorIcon(cicn, icon));
  ASSERT_EQ(icon.width, 4);
  ASSERT_EQ(icon.height, 2);
  const uLONG red = 0xFFFF0000, blue = 0xFF0000FF;
  EXPECT_EQ(icon.pixels, (std::vector<uLONG>{red, blue, red, blue, blue, red, 0, 0}));
  std::unique_ptr<VPicture> picture(NewPictureFromColorIcon(icon));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 4);
  EXPECT_EQ(picture->GetHeight(), 2);
  // Every count and size is held against the bytes: cut anywhere, the icon is refused.
  for (size_t size : {size_t(0), size_t(40), size_t(81), size_t(90), cicn.size() - 1}) {
    std::vector<uBYTE> cut(cicn.begin(), cicn.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(PrepareColorIcon(cut, icon)) << size;
  }
  struct Lie {
    size_t at;
    uBYTE value;
  } lies[] = {{33, 3},     // pixel size 3
               {61, 200},   // a mask of 200 rows
               {12, 0x7F},  // 32516 pixels wide
               {96, 0xFF},  // 65282 colours
               {5, 1}};     // one row byte for four pixels
  for (const Lie& lie : lies) {
    std::vector<uBYTE> bad = cicn;
    bad[lie.at] = lie.value;
    EXPECT_FALSE(PrepareColorIcon(bad, icon)) << lie.at;
  }
}

// Draws every PICT as a green rectangle, as the compatibility layer would draw it.
class GreenBridge : public VPictureQDBridgeBase {
 public:
  VError DrawPict(VGraphicContext& gc, const uBYTE*, VSize, const VRect& rect, bool, bool) override {
    gc.SetFillColor(VColor(0, 255, 0));
    gc.FillRect(rect);
    return VE_OK;
  }
  bool CreatePictFromPictureData(const VPictureData&, const VPictureDrawSettings_Base*, std::vector<uBYTE>&) override {
    return false;
  }
};

uLONG PixelOf(const VPicture& picture, sLONG x, sLONG y) {
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(1));
  VRefPtr<VDrawSurface> s = VRefPtr<VDrawSurface>::Adopt(data->CreateBitmap());
  uLONG p;
  std::memcpy(&p, s->GetPixels() + y * s->GetStride() + x * 4, 4);
  return p;
}

TEST(PictureManager, ColourIconsAndMaskedPicturesThroughTheChain) {
  Library library;
  sWORD ref = -1;
  VRefPtr<VResourceChain> chain = library.NewChain("Icons.rsrc", ref);
  ASSERT_TRUE(chain);
  const std::vector<uBYTE> cicn = ColourIcon();
  ASSERT_EQ(chain->AddResourceToFile(ref, cicn.data(), cicn.size(), MakeOsType('c', 'i', 'c', 'n'), 3, VString()), 0);
  // A 20 x 10 PICT, and a mask that keeps the left 8 pixels of the first 5 rows.
  const uBYTE pict[] = {0x00, 0x20, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0x00, 0xFF};
  std::vector<uBYTE> mask = {0, 2, 0, 0, 0, 0, 0, 5, 0, 8};
  for (int row = 0; row < 5; ++row) mask.insert(mask.end(), {0xFF, 0});
  ASSERT_EQ(chain->AddResourceToFile(ref, pict, sizeof pict, MakeOsType('P', 'I', 'C', 'T'), 9, VString()), 0);
  ASSERT_EQ(chain->AddResourceToFile(ref, mask.data(), mask.size(), MakeOsType('M', 'A', 'S', 'K'), 9, VString()), 0);
  library.pictures->SetResourceChain(chain.Get());

  VPicture picture;
  library.pictures->GetCicnPicture(3, picture);
  ASSERT_EQ(picture.GetWidth(), 4);
  EXPECT_EQ(PixelOf(picture, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(picture, 3, 1), 0u);  // outside the mask

  GreenBridge bridge;
  VPicture::InitQDBridge(&bridge);
  library.pictures->GetPICTPicture(9, picture);
  VPicture::InitQDBridge(nullptr);
  ASSERT_EQ(picture.GetWidth(), 20);
  EXPECT_EQ(PixelOf(picture, 2, 2), 0xFF00FF00u);
  EXPECT_EQ(PixelOf(picture, 12, 2), 0u);
  EXPECT_EQ(PixelOf(picture, 2, 7), 0u);
  // A mask that lies about its rows leaves the picture whole; without the layer it stays a PICT.
  std::unique_ptr<VPicture> none(MakeMaskedPicture(std::vector<uBYTE>(pict, pict + sizeof pict),
                                                    std::vector<uBYTE>(mask.begin(), mask.end() - 1)));
  EXPECT_FALSE(none);
  library.pictures->InvalidateResourcePicture(MakeOsType('P', 'I', 'C', 'T'), 9);
  library.pictures->GetPICTPicture(9, picture);
  EXPECT_EQ(picture.GetDataKind(), VPicture::DataKind::MacPict);
  library.pictures->SetResourceChain(nullptr);
}


// The refusals told to the user: title key and object name.
std::vector<std::string> gRefusals;
// Stands for "alreadyedit": notes the refused object and shows nothing.
IQzLockedDialog* NoteRefusal(VValueBag& request, const VValueBag*, const VString& message, const VString& explanation,
                             void*, bool) {
  EXPECT_EQ(explanation.ToUTF8(), ":xliff:LOCKED_CS_ExplainCantEdit");
  VString name;
  request.GetString(VString("object_name"), name);
  gRefusals.push_back(message.ToUTF8() + " " + name.ToUTF8());
  return nullptr;
}

TEST(PictureLibrary, ChangesWaitForTheDesignLocksOfOtherEditors) {
  Library library;
  int told = 0;
  library.pictures->SetLibraryListener([&] { ++told; });
  VPictureLibrary& lib = library.Get();
  sLONG number = 5;
  ASSERT_EQ(lib.SetPicture(number, VString("Logo"), Filled(20, 10, VColor(255, 0, 0)), 0), VE_OK);
  // The library of no database locks in the program's own manager, where the other editor asks.
  VQzUserLockManager* other = GetUserLockManager(nullptr);
  SetLockedDialogFactory(NoteRefusal);
  gRefusals.clear();

  // Another editor has the list: nothing is added, renamed or removed.
  {
    auto list = VRefPtr<VQzUserLock>::Adopt(other->LockPictureLibrary(0, nullptr, nullptr));
    ASSERT_TRUE(list);
    sLONG added = 0;
    EXPECT_EQ(lib.SetPicture(added, VString("New"), Filled(4, 4, VColor(0, 0, 0)), 0), VE_OK);
    EXPECT_EQ(lib.RenamePicture(5, VString("Renamed"), true), VE_OK);
    EXPECT_EQ(lib.RemovePicture(5), MakeVError(kCOMPONENT_NEXA, 401));
    EXPECT_EQ(lib.NewListOfPictureIds(), std::vector<sLONG>{5});
    VString name;
    lib.GetPictureName(5, name);
    EXPECT_EQ(name.ToUTF8(), "Logo");
    EXPECT_EQ(lib.LockLibrary(nullptr, nullptr), nullptr);
  }
  // Another editor has picture 5: its data stays.
  {
    auto one = VRefPtr<VQzUserLock>::Adopt(other->LockPicture(5, VString("Logo"), 0, nullptr, nullptr));
    ASSERT_TRUE(one);
    EXPECT_EQ(lib.SetPicture(number, VString("Logo"), Filled(30, 10, VColor(0, 0, 255)), 0), MakeVError(kCOMPONENT_NEXA, 5));
    EXPECT_EQ(lib.ReplacePictureData(5, Filled(30, 10, VColor(0, 0, 255))), MakeVError(kCOMPONENT_NEXA, 401));
    EXPECT_EQ(lib.RemovePicture(5), MakeVError(kCOMPONENT_NEXA, 401));
    VPicture picture;
    ASSERT_TRUE(lib.CopyPicture(5, picture));
    EXPECT_EQ(picture.GetWidth(), 20);
  }
  EXPECT_EQ(gRefusals.size(), 7u);
  EXPECT_EQ(told, 3);  // the first store and the two refused ones; refused removals tell nothing
  EXPECT_EQ(gRefusals.front(), ":xliff:LOCKED_CS_PictureList ");
  EXPECT_EQ(gRefusals.back(), ":xliff:LOCKED_CS_Picture Logo");

  // Once released, the same changes go through; a held lock given as parent is shared, and the
  // object stays locked until the last reference goes.
  auto held = VRefPtr<VQzUserLock>::Adopt(lib.LockLibrary(nullptr, nullptr));
  ASSERT_TRUE(held);
  auto again = VRefPtr<VQzUserLock>::Adopt(lib.LockLibrary(nullptr, held.Get()));
  EXPECT_EQ(again.Get(), held.Get());
  EXPECT_EQ(lib.RenamePicture(5, VString("Renamed"), true, held.Get()), VE_OK);
  again = nullptr;
  EXPECT_FALSE(VRefPtr<VQzUserLock>::Adopt(other->LockPictureLibrary(0, nullptr, nullptr)));
  held = nullptr;
  EXPECT_TRUE(VRefPtr<VQzUserLock>::Adopt(other->LockPictureLibrary(0, nullptr, nullptr)));
  EXPECT_EQ(lib.ReplacePictureData(5, Filled(30, 10, VColor(0, 0, 255))), VE_OK);
  EXPECT_EQ(lib.RemovePicture(5), VE_OK);
  EXPECT_TRUE(lib.NewListOfPictureIds().empty());
  EXPECT_EQ(told, 4);

  // The style sheets: refused to another editor while held, told only when asked; the toolbox
  // asks for the same lock.
  auto sheetLock = VRefPtr<VQzUserLock>::Adopt(VStyleSheetManager::LockStyleSheets(nullptr, nullptr, 0));
  ASSERT_TRUE(sheetLock);
  gRefusals.clear();
  EXPECT_FALSE(VRefPtr<VQzUserLock>::Adopt(VStyleSheetManager::LockStyleSheets(nullptr, nullptr, 0)));
  EXPECT_TRUE(gRefusals.empty());
  EXPECT_FALSE(VRefPtr<VQzUserLock>::Adopt(other->LockStyleSheets(kQzLockFlag_Dialog, nullptr, nullptr)));
  EXPECT_EQ(gRefusals, std::vector<std::string>{":xliff:LOCKED_CS_StyleSheets "});
  sheetLock = nullptr;
  EXPECT_TRUE(VRefPtr<VQzUserLock>::Adopt(VStyleSheetManager::LockStyleSheets(nullptr, nullptr, kQzLockFlag_Dialog)));
  SetLockedDialogFactory(nullptr);
  EXPECT_EQ(static_cast<VQzUserLockManager_local*>(other)->CountLocks(), 0u);
}


TEST(PicturePasteboard, ProxiesComeBackFromTheScrapOfThisProcess) {
  Library library;
  sLONG number = 5;
  ASSERT_EQ(library.Get().SetPicture(number, VString("Logo"), Filled(20, 10, VColor(255, 0, 0)), 0), VE_OK);
  std::unique_ptr<VQzPictureProxy> proxy(library.Get().NewPictureProxy(5));
  ASSERT_TRUE(proxy);

  // Without the picture: this process's mark and the reference; it comes back as the proxy.
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap);
  PutPictureProxyOnScrap(*proxy, *scrap, VString(), false);
  EXPECT_TRUE(scrap->SamePID());
  EXPECT_FALSE(scrap->HasPicture());
  VString reference;
  ASSERT_TRUE(GetPictureReferenceFromPasteboard(reference, *scrap));
  EXPECT_EQ(reference.ToUTF8(), "pictlib:5");
  std::unique_ptr<VQzPictureProxy> back(NewPictureProxyFromPasteboard(*scrap, library.pictures.Get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *proxy);
  EXPECT_EQ(back->GetPicture().GetWidth(), 20);
  // A database the process does not know: no proxy, and no picture to fall back on.
  std::vector<VString> asked;
  auto none = [&](const VString& id) -> VQzPictureManager* {
    asked.push_back(id);
    return nullptr;
  };
  scrap->Clear();
  PutPictureProxyOnScrap(*proxy, *scrap, VString("Component"), false);
  EXPECT_FALSE(NewPictureProxyFromPasteboard(*scrap, library.pictures.Get(), none));
  EXPECT_EQ(asked, std::vector<VString>{VString("Component")});

  // With the picture the scrap is not marked: what is pasted is the picture itself.
  scrap->Clear();
  PutPictureProxyOnScrap(*proxy, *scrap, VString(), true);
  EXPECT_FALSE(scrap->SamePID());
  std::unique_ptr<VQzPictureProxy> copy(NewPictureProxyFromPasteboard(*scrap, library.pictures.Get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetCache(), nullptr);
  EXPECT_EQ(copy->GetPicture().GetWidth(), 20);

  // A dropped file of the pictures folder becomes a proxy of that file; one elsewhere, its picture.
  std::filesystem::create_directories(library.dir.File("Resources/Images"));
  std::vector<uBYTE> png;
  ASSERT_EQ(VPictureCodecFactoryRef()->Encode(Filled(7, 3, VColor(0, 0, 255)), VString(".png"), png), VE_OK);
  std::ofstream(library.dir.File("Resources/Images/dot.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::vector<uint8_t> stored;
  ASSERT_EQ(Filled(7, 3, VColor(0, 0, 255)).SaveToBlob(stored), VE_OK);
  for (const char* path : {"Resources/Images/dot.png", "dot.png"}) {
    scrap->Clear();
    scrap->PutPicture(stored);
    scrap->PutFilePath(VFilePath(VString(library.dir.File(path).c_str())));
    std::unique_ptr<VQzPictureProxy> dropped(NewPictureProxyFromPasteboard(*scrap, library.pictures.Get()));
    ASSERT_TRUE(dropped) << path;
    VString fileReference;
    dropped->GetReference(fileReference);
    EXPECT_EQ(fileReference.ToUTF8(), std::string(path)[0] == 'R' ? "file:Images/dot.png" : "") << path;
    EXPECT_EQ(dropped->GetPicture().GetWidth(), 7) << path;
  }
  scrap->Clear();
  EXPECT_FALSE(NewPictureProxyFromPasteboard(*scrap, library.pictures.Get()));
}

}  // namespace

// A colour icon of direct colours, 2 x 2 at 32 or 16 bits a pixel: the mask keeps all but the
// last pixel.
std::vector<uBYTE> DirectColourIcon(uWORD pixelSize) {
  std::vector<uBYTE> b;
  auto word = [&](uWORD w) { b.push_back(uBYTE(w >> 8)), b.push_back(uBYTE(w)); };
  auto bitmap = [&](uWORD rowBytes) { word(0), word(0), word(rowBytes), word(0), word(0), word(2), word(2); };
  bitmap(uWORD(0x8000 | (pixelSize / 4)));
  for (uWORD w : {0, 0, 0, 0, 0x48, 0, 0x48, 0, 16, int(pixelSize), 3, pixelSize == 32 ? 8 : 5, 0, 0, 0, 0, 0, 0})
    word(uWORD(w));
  bitmap(2);
  bitmap(2);
  word(0), word(0);
  for (uBYTE m : {0xC0, 0, 0x80, 0}) b.push_back(m);  // mask rows
  for (int i = 0; i < 4; ++i) b.push_back(0xFF);     // one-bit rows
  word(0), word(0), word(0), word(0);                // one unused colour
  word(0), word(0), word(0), word(0);
  if (pixelSize == 32) {
    for (uBYTE v : {0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0x10, 0x20, 0x30}) b.push_back(v);
  } else {
    for (uWORD v : {0x7C00, 0x03E0, 0x001F, 0x7FFF}) word(v);
  }
  return b;
}

TEST(LegacyIcons, DirectColourIconsKeepTheirColours) {
  const uLONG red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  for (uWORD size : {32, 16}) {
    VPreparedColorIcon icon;
    ASSERT_TRUE(PrepareColorIcon(DirectColourIcon(size), icon)) << size;
    ASSERT_EQ(icon.width, 2);
    ASSERT_EQ(icon.height, 2);
    EXPECT_EQ(icon.pixels, (std::vector<uLONG>{red, green, blue, 0})) << size;
    // Rows too short for their pixels are refused.
    std::vector<uBYTE> narrow = DirectColourIcon(size);
    narrow[5] = uBYTE(size / 8 - 1);
    EXPECT_FALSE(PrepareColorIcon(narrow, icon)) << size;
  }
}

// Draws a PICT whose 15th byte is 1 as green all over, 2 as black on its left half (a mask).
class MaskBridge : public VPictureQDBridgeBase {
 public:
  VError DrawPict(VGraphicContext& gc, const uBYTE* pict, VSize size, const VRect& rect, bool, bool) override {
    if (size < 15) return VE_INVALID_PARAMETER;
    gc.SetFillColor(pict[14] == 1 ? VColor(0, 255, 0) : VColor(0, 0, 0));
    gc.FillRect(pict[14] == 1 ? rect : VRect(rect.GetX(), rect.GetY(), rect.GetWidth() / 2, rect.GetHeight()));
    return VE_OK;
  }
  bool CreatePictFromPictureData(const VPictureData&, const VPictureDrawSettings_Base*, std::vector<uBYTE>&) override {
    return false;
  }
};

// A 16 x 16 colour icon of 4 bits a pixel, all red, whose mask leaves out its first row.
std::vector<uBYTE> FourBitIcon() {
  std::vector<uBYTE> b;
  auto word = [&](uWORD w) { b.push_back(uBYTE(w >> 8)), b.push_back(uBYTE(w)); };
  auto bitmap = [&](uWORD rowBytes) { word(0), word(0), word(rowBytes), word(0), word(0), word(16), word(16); };
  bitmap(0x8000 | 8);                                     // pixel map: 16 pixels of 4 bits a row
  for (uWORD w : {0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 4, 1, 4, 0, 0, 0, 0, 0, 0}) word(w);  // pixel size 4 at 32
  bitmap(2);                                              // mask
  bitmap(2);                                              // one-bit icon
  word(0), word(0);                                       // handle
  for (int row = 0; row < 16; ++row) word(row == 0 ? 0 : 0xFFFF);  // mask rows
  for (int i = 0; i < 32; ++i) b.push_back(0xFF);                  // one-bit rows
  word(0), word(0), word(0), word(0);                     // seed, flags, one entry
  word(7), word(0xFFFF), word(0), word(0);                // value 7: red
  for (int i = 0; i < 16 * 8; ++i) b.push_back(0x77);
  return b;
}

TEST(LegacyIcons, AMaskRowOfNothingLeavesItsPixelsTransparent) {
  VPreparedColorIcon icon;
  ASSERT_TRUE(PrepareColorIcon(FourBitIcon(), icon));
  ASSERT_EQ(icon.width, 16);
  ASSERT_EQ(icon.height, 16);
  for (sLONG x = 0; x < 16; ++x) {
    EXPECT_EQ(icon.pixels[size_t(x)], 0u) << x;
    EXPECT_EQ(icon.pixels[size_t(16 + x)], 0xFFFF0000u) << x;
    EXPECT_EQ(icon.pixels[size_t(16 * 15 + x)], 0xFFFF0000u) << x;
  }
  std::unique_ptr<VPicture> picture(NewPictureFromColorIcon(icon));
  ASSERT_TRUE(picture);
  EXPECT_EQ(PixelOf(*picture, 5, 0) >> 24, 0u);
  EXPECT_EQ(PixelOf(*picture, 5, 1), 0xFFFF0000u);
}

TEST(LegacyIcons, APictureMaskedByAnotherKeepsWhatTheMaskPaintsDark) {
  // 20 x 10 pictures: the picture green, its mask black on the left half.
  std::vector<uBYTE> pict = {0x00, 0x20, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0x11, 0x02, 0xFF, 1, 0, 0x00, 0xFF};
  std::vector<uBYTE> mask = pict;
  mask[14] = 2;
  MaskBridge bridge;
  VPicture::InitQDBridge(&bridge);
  std::unique_ptr<VPicture> masked(MaskedPictureToPicture(pict, mask));
  std::unique_ptr<VPicture> noMask(MaskedPictureToPicture(pict, {}));
  std::unique_ptr<VPicture> noPicture(MaskedPictureToPicture({}, mask));
  VPicture::InitQDBridge(nullptr);
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->GetWidth(), 20);
  EXPECT_EQ(PixelOf(*masked, 2, 5), 0xFF00FF00u);
  EXPECT_EQ(PixelOf(*masked, 15, 5), 0u);
  EXPECT_FALSE(noMask);
  EXPECT_FALSE(noPicture);
  // Without the compatibility layer nothing draws a PICT: no picture.
  std::unique_ptr<VPicture> unbridged(MaskedPictureToPicture(pict, mask));
  EXPECT_FALSE(unbridged);
}
