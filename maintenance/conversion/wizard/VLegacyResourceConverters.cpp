// The conversions of the resource copy that need the menus, the entry filters and the lists.
#include <memory>
#include <utility>

#include "design/VComment.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "forms/VFilterManager_resource.h"
#include "lists/VEnumManager.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "lists/VTreeStorage.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "maintenance/conversion/VDatabaseConversion.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "maintenance/conversion/wizard/VMenuConversion.h"
#include "platform/fundus/VValueBag.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

constexpr sLONG kChoiceListDirectoryTemplate = 19, kNamedFiltersTemplate = 43;

// The filters ('STQZ' 0), the choice list directory ('LEQZ' 0) and a hierarchical list ('List')
// of the previous format, as stored, in the form their managers load.
bool ConvertListResource(OsType type, sLONG id, Bytes& data) {
  auto bagBytes = [&](const VValueBag& bag) { return LegacyBagToBytes(bag, data); };
  // The managers read their old tables in the machine's order, turned by the tables' swapping
  // rules, which come with the program's templates: without them a table is not read. A count
  // beyond the entries stops at the table's end, as the managers read them.
  auto turnByRule = [&](sLONG templateId) {
    if (!VSwapMgr::Get() || !VSwapMgr::Get()->GetTemplate(templateId)) return false;
    SwapResourceByType(1, type, sLONG(data.size()), data.data());
    return true;
  };
  if (type == MakeOsType('S', 'T', 'Q', 'Z') && id == 0) {
    if (!turnByRule(kNamedFiltersTemplate)) return false;
    VFilterManager_resource filters(static_cast<VQzDatabase*>(nullptr));
    if (!filters.ImportLegacyTable(data.data(), data.size())) return false;
    VValueBag bag;
    filters.SaveToBag(bag);
    return bagBytes(bag);
  }
  if (type == MakeOsType('L', 'E', 'Q', 'Z') && id == 0) {
    if (!turnByRule(kChoiceListDirectoryTemplate)) return false;
    std::unique_ptr<VEnumManager_resource> lists(NewEnumManagerFromLegacyDirectory(&data));
    if (!lists) return false;
    VValueBag bag;
    lists->WriteDirectoryToBag(bag);
    return bagBytes(bag);
  }
  if (type == MakeOsType('L', 'i', 's', 't')) return ConvertLegacyTreeHandle(data);
  return false;
}

// A one-byte flag resource of the old structure: missing or 0 reads as clear.
bool FlagSet(const VLegacyResourceFile* old, OsType type) {
  Bytes flag;
  return old && old->GetResource(type, -2, flag) && !flag.empty() && flag[0] != 0;
}

class VLegacyUpperResourceConverter : public ILegacyResourceConverter {
 public:
  VLegacyUpperResourceConverter(const VLegacyResourceFile* old, sLONG major)
      : fMajor(major),
        fMinor(MinorVersion(old, major)),
        fMenus(major, !FlagSet(old, MakeOsType('M', 'N', 'F', 'G')), !FlagSet(old, MakeOsType('V', 'L', 'F', 'G')),
               BarList(old)) {}
  bool Convert(OsType type, sLONG id, Bytes& data) override {
    if (type == MakeOsType('B', 'A', 'Q', 'Z') || type == MakeOsType('L', 'I', 'B', 'A') || type == MakeOsType('M', 'E', 'N', 'Q'))
      return fMenus.ConvertMenuResource(type, id, data);
    if (type == kResType_FormList) return ConvertFormList(data);
    if (type == kResType_MethodList) return ConvertMethodList(data);
    if (char(type >> 24) == 'H' && char(type >> 16) == 'E') return ConvertComment(data);
    if (char(type >> 8) == 'H' && char(type) == 'E') return ConvertComment(data);
    return ConvertListResource(type, id, data);
  }
  void Complete(CPseudoResContainer& store) override { fMenus.AddAutomaticEditMenu(store); }

 private:
  // A comment of the previous layout in the current one; one of the current layout as it is.
  static bool ConvertComment(Bytes& data) {
    bool done = false;
    if (ConvertLegacyComment(&data, &done)) return true;
    VString rtf;
    return !data.empty() && ParseCommentBlob(data.data(), data.size(), rtf);
  }
  static Bytes BarList(const VLegacyResourceFile* old) {
    Bytes list;
    if (old) old->GetIndexedResource(MakeOsType('L', 'I', 'B', 'A'), 1, list);
    return list;
  }
  static sLONG MinorVersion(const VLegacyResourceFile* old, sLONG major) {
    Bytes main;
    if (old) old->GetResource(MakeOsType('P', 'R', 'Q', 'Z'), 0, main);
    return LegacyMinorVersion(main, major);
  }
  // A form list of the previous layout (270-byte entries) in the current one, which must then read.
  bool ConvertFormList(Bytes& data) const {
    Bytes converted = data;
    if (!ConvertLegacyFormList(converted, fMajor, fMinor) || !std::unique_ptr<VFormList>(VFormList::FromBlock(converted)))
      return false;
    data.swap(converted);
    return true;
  }
  // 44-byte records in the stored order, no header: turned into the machine's order by their
  // swapping rule, then the current list made of them.
  bool ConvertMethodList(Bytes& data) const {
    if (data.size() % 44 != 0 || !SwapResourceByType(1, kResType_MethodList, sLONG(data.size()), data.data())) return false;
    return ConvertLegacyMethodList(data, fMajor);
  }
  sLONG fMajor;
  sLONG fMinor;
  VLegacyMenuConverter fMenus;
};

}  // namespace

void InstallLegacyResourceConverters() {
  SetLegacyResourceConverterFactory([](const VLegacyResourceFile* old, sLONG major) -> std::unique_ptr<ILegacyResourceConverter> {
    return std::make_unique<VLegacyUpperResourceConverter>(old, major);
  });
}
