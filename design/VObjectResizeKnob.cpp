#include "design/VObjectResizeKnob.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/LayoutDrawingSupport.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/StandardFolder.h"

using namespace nexa;

namespace {

constexpr uLONG kKnobBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
// The code a hit answers for each of those knobs.
constexpr sLONG kKnobCodes[8] = {1, 2, 3, 4, 7, 8, 5, 6};

}  // namespace

// --- the base ------------------------------------------------------------------------------------

sLONG VObjectResizeKnob_Base::KnobIndex(uLONG bit) {
  for (sLONG i = 0; i < 8; ++i)
    if (kKnobBits[i] == bit) return i;
  return -1;
}

LegacyRect VObjectResizeKnob_Base::GetKnobRect(sWORD h, sWORD v, uLONG bit) const {
  // Its own width across and height down, so that a knob is hit exactly where it is drawn.
  const sLONG w = GetKnobWidth(bit), ht = GetKnobHeight(bit);
  LegacyRect r;
  r.left = sWORD(h - w / 2);
  r.top = sWORD(v - ht / 2);
  r.right = sWORD(r.left + w);
  r.bottom = sWORD(r.top + ht);
  return r;
}

void VObjectResizeKnob_Base::DrawKnob(VGraphicContext& context, sWORD h, sWORD v, uLONG bit) const {
  if (!loaded) return;
  const VPicture* picture = GetKnobPicture(bit);
  if (!picture || picture->IsEmpty()) return;
  const LegacyRect r = GetKnobRect(h, v, bit);
  picture->Draw(&context, LegacyToDrawingRect(r, 0, 0));
}

bool VObjectResizeKnob_Base::HitKnob(sWORD h, sWORD v, sWORD testH, sWORD testV, uLONG bit) const {
  const LegacyRect r = GetKnobRect(h, v, bit);
  return testH >= r.left && testH < r.right && testV >= r.top && testV < r.bottom;
}

std::vector<VObjectResizeKnob_Base::Place> VObjectResizeKnob_Base::GetKnobPlaces(const LegacyRect& r,
                                                                                uLONG mask) const {
  std::vector<Place> places;
  auto add = [&](uLONG bit, sLONG h, sLONG v) {
    if (mask == 0 || (mask & bit)) places.push_back({bit, sWORD(h), sWORD(v)});
  };
  const sLONG width = r.right - r.left, height = r.bottom - r.top;
  add(1, r.left, r.top);
  if (r.right != r.left) {
    add(2, r.right, r.top);
    if (4 * GetKnobWidth(16) < width) add(16, r.left + width / 2, r.top);
  }
  if (4 * GetKnobHeight(64) < height) {
    add(64, r.left, r.top + height / 2);
    if (r.right != r.left) add(128, r.right, r.top + height / 2);
  }
  if (r.bottom == r.top) return places;
  add(4, r.left, r.bottom);
  if (r.right == r.left) return places;
  add(8, r.right, r.bottom);
  if (4 * GetKnobWidth(32) < width) add(32, r.left + width / 2, r.bottom);
  return places;
}

void VObjectResizeKnob_Base::DrawKnobs(VGraphicContext& context, const LegacyRect& r, uLONG mask) const {
  for (const Place& p : GetKnobPlaces(r, mask)) DrawKnob(context, p.h, p.v, p.bit);
}

sLONG VObjectResizeKnob_Base::HitTestKnobs(const LegacyRect& r, sWORD h, sWORD v) const {
  // Where the knobs are drawn, so that one is hit exactly where it shows (none when none shows).
  if (!loaded) return 0;
  for (const Place& p : GetKnobPlaces(r, 0))
    if (HitKnob(p.h, p.v, h, v, p.bit)) return kKnobCodes[KnobIndex(p.bit)];
  return 0;
}

bool VObjectResizeKnob_Base::TintKnobPicture(const std::string& file, VPicture& outPicture) {
  outPicture.Clear();
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString(file.c_str()))));
  if (!surface) return true;  // a picture, though not one that could be recoloured
  const VColor tint = GetFormEditorAccentColor();
  uBYTE* pixels = surface->GetPixelsForWrite();
  const sLONG stride = surface->GetStride();
  // Premultiplied blue, green, red, alpha: each channel scaled by the tint's.
  for (sLONG y = 0; y < surface->GetPixelHeight(); ++y) {
    uBYTE* p = pixels + size_t(y) * size_t(stride);
    for (sLONG x = 0; x < surface->GetPixelWidth(); ++x, p += 4) {
      p[0] = uBYTE(p[0] * tint.GetBlue() / 255);
      p[1] = uBYTE(p[1] * tint.GetGreen() / 255);
      p[2] = uBYTE(p[2] * tint.GetRed() / 255);
    }
  }
  surface->MarkDirty();
  SurfaceToPicture(*surface, outPicture);
  return true;
}

// --- one picture for every knob --------------------------------------------------------------------

VObjectResizeKnob::VObjectResizeKnob(const std::string& path) : pictureSource(GetFormEditorPicturePath(path)) {
  loaded = LoadPictures();
}

bool VObjectResizeKnob::LoadPictures() {
  knobWidth = knobHeight = 0;
  if (!TintKnobPicture(pictureSource, tintedPicture) || tintedPicture.IsEmpty()) return false;
  knobWidth = tintedPicture.GetWidth();
  knobHeight = tintedPicture.GetHeight();
  return true;
}

// --- a picture per knob ----------------------------------------------------------------------------

VObjectBuildingKnob::VObjectBuildingKnob(const std::string& prefix, const std::vector<std::string>& names) {
  for (size_t i = 0; i < 8 && i < names.size(); ++i) pictureSources[i] = GetFormEditorPicturePath(prefix + names[i]);
  loaded = LoadPictures();
}

bool VObjectBuildingKnob::LoadPictures() {
  bool all = true;
  knobWidths[8] = knobHeights[8] = 0;
  for (size_t i = 0; i < 8; ++i) {
    present[i] = TintKnobPicture(pictureSources[i], tintedPictures[i]) && !tintedPictures[i].IsEmpty();
    knobWidths[i] = present[i] ? sWORD(tintedPictures[i].GetWidth()) : 0;
    knobHeights[i] = present[i] ? sWORD(tintedPictures[i].GetHeight()) : 0;
    knobWidths[8] = std::max(knobWidths[8], knobWidths[i]);
    knobHeights[8] = std::max(knobHeights[8], knobHeights[i]);
    all = all && present[i];
  }
  return all;
}

const VPicture* VObjectBuildingKnob::GetKnobPicture(uLONG bit) const {
  const sLONG i = KnobIndex(bit);
  return i >= 0 && present[i] ? &tintedPictures[i] : nullptr;
}

sLONG VObjectBuildingKnob::GetKnobWidth(uLONG bit) const {
  const sLONG i = KnobIndex(bit);
  return i >= 0 ? knobWidths[i] : 0;
}

sLONG VObjectBuildingKnob::GetKnobHeight(uLONG bit) const {
  const sLONG i = KnobIndex(bit);
  return i >= 0 ? knobHeights[i] : 0;
}

// --- the form editor's pictures and knob sets ----------------------------------------------------------

namespace {

std::string& FormEditorPicturesFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

void SetFormEditorPicturesFolder(const std::string& folder) { FormEditorPicturesFolder() = folder; }

std::string GetFormEditorPicturePath(const std::string& path) {
  std::filesystem::path folder = FormEditorPicturesFolder();
  if (folder.empty())
    if (VQzDatabase* dialogs = GetDialogDatabase()) folder = dialogs->GetResourcesFolder();
  if (folder.empty()) folder = GetProcessFolder(MakeOsType('R', 'S', 'R', 'C'));
  return (folder / path).string();
}

namespace {

std::unique_ptr<VObjectResizeKnob_Base>& KnobSet(bool building) {
  static std::unique_ptr<VObjectResizeKnob_Base> resize, build;
  return building ? build : resize;
}

}  // namespace

VObjectResizeKnob_Base& GetResizeKnobs() {
  auto& set = KnobSet(false);
  if (!set) set = std::make_unique<VObjectResizeKnob>("Images/FormEditor/Handles/Bullet.png");
  return *set;
}

VObjectResizeKnob_Base& GetBuildingKnobs() {
  auto& set = KnobSet(true);
  if (!set)
    set = std::make_unique<VObjectBuildingKnob>(
        "Images/FormEditor/Handles/",
        std::vector<std::string>{"TopLeft.png", "TopRight.png", "BtmLeft.png", "BtmRight.png", "Top.png", "Btm.png",
                                 "Left.png", "Right.png"});
  return *set;
}

namespace {
std::map<std::string, VPicture>& FormEditorPictures() {
  static std::map<std::string, VPicture> pictures;
  return pictures;
}
}  // namespace

const VPicture* GetFormEditorPicture(const std::string& path) {
  std::map<std::string, VPicture>& pictures = FormEditorPictures();
  auto found = pictures.find(path);
  if (found != pictures.end()) return &found->second;
  const std::string file = GetFormEditorPicturePath(path);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString(file.c_str()))));
  VPicture picture;
  if (!surface || !SurfaceToPicture(*surface, picture)) return nullptr;
  return &pictures.emplace(path, picture).first->second;
}

void ReleaseFormEditorKnobs() {
  KnobSet(false).reset();
  KnobSet(true).reset();
  // Read again from the folder set next.
  FormEditorPictures().clear();
}
