#include "legacy/toolbox/system/VFontRegistry.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

namespace {

// Sorted by face name, case ignored.
std::vector<std::unique_ptr<VFontRecord>>* gFontRegistry = nullptr;
void (*gPendingFill)() = nullptr;

void FillPending() {
  if (!gPendingFill) return;
  void (*fill)() = gPendingFill;
  gPendingFill = nullptr;  // the fill registers through FindFont
  fill();
}

void SetFaceName(VFontRecord& record, const VString& name) {
  // The face-name field holds 31 characters and a zero: a longer name is cut.
  UniChar units[64] = {};
  sLONG count = name.ToUniBlock(units, 0, 31);
  if (count < 0) count = 0;
  if (count > 31) count = 31;
  std::copy(units, units + count, record.faceName);
  record.faceName[count] = 0;
}

int CompareFaceNames(const UniChar* a, const UniChar* b) {
  return u_strcasecmp(reinterpret_cast<const UChar*>(a), reinterpret_cast<const UChar*>(b), U_FOLD_CASE_DEFAULT);
}

}  // namespace

VFontRecord* FindFont(const VString& name, bool create) {
  FillPending();
  VFontRecord key;
  SetFaceName(key, name);
  if (gFontRegistry) {
    auto found = std::lower_bound(gFontRegistry->begin(), gFontRegistry->end(), key,
                                  [](const std::unique_ptr<VFontRecord>& element, const VFontRecord& wanted) {
                                    return CompareFaceNames(element->faceName, wanted.faceName) < 0;
                                  });
    if (found != gFontRegistry->end() && CompareFaceNames((*found)->faceName, key.faceName) == 0) return found->get();
  }
  if (!create) return nullptr;
  if (!gFontRegistry) gFontRegistry = new std::vector<std::unique_ptr<VFontRecord>>;
  auto record = std::make_unique<VFontRecord>(key);
  VFontRecord* made = record.get();
  auto at = std::upper_bound(gFontRegistry->begin(), gFontRegistry->end(), made,
                             [](const VFontRecord* wanted, const std::unique_ptr<VFontRecord>& element) {
                               return CompareFaceNames(wanted->faceName, element->faceName) < 0;
                             });
  gFontRegistry->insert(at, std::move(record));
  return made;
}

VFontRecord* RegisterFont(const VString& name, uBYTE outPrecision) {
  VFontRecord* record = FindFont(name, true);
  if (outPrecision > record->outPrecision) record->outPrecision = outPrecision;
  return record;
}

sLONG CountRegisteredFonts() {
  FillPending();
  return gFontRegistry ? sLONG(gFontRegistry->size()) : 0;
}

void DeferFontRegistryFill(void (*fill)()) { gPendingFill = fill; }

void FreeFontRegistry() {
  gPendingFill = nullptr;
  delete gFontRegistry;
  gFontRegistry = nullptr;
}

}  // namespace oldbox
