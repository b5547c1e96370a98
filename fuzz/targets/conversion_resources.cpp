// One resource of a structure of the previous format as the conversion takes it into the new
// structure: menus, bars and their list, entry filters, the choice list directory, hierarchical
// lists, comments, style sheets, the users' block, method code, method and form lists, the picture index and every resource turned into the machine's
// order by its swapping rule; a form of object records also turned by its type, both ways. The first byte chooses the type (or, past the table, the next four
// bytes are it) and whether the old release kept negative menu actions; two bytes of id follow,
// then the resource as stored.
#include <array>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "platform/fundus/VTask.h"
#include "security/VSecurityLegacy.h"
#include "security/VSecurityManager.h"

namespace {

constexpr std::array<const char*, 21> kTypes = {"MENQ", "BAQZ", "LIBA", "STQZ", "LEQZ", "List", "FOHE",
                                                "MEHE", "Stl#", "Stlx", "PAQZ", "grac", "cset", "DBPR",
                                                "#GRP", "FOQZ", "STR#", "CCQZ", "TPQZ", "TFQZ", "PIC#"};

nexa::OsType Code(const char* text) {
  return nexa::MakeOsType(text[0], text[1], text[2], text[3]);
}

}  // namespace

QZ_FUZZ_SETUP(conversion_resources) {
  LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt");
  InstallLegacyResourceConverters();
}

QZ_FUZZ_TARGET(conversion_resources) {
  using namespace nexa;
  if (size < 3 || size > 1 << 18) return 0;
  const size_t pick = data[0] & 0x1F;
  const sLONG major = data[0] & 0x20 ? 13 : 15;
  size_t at = 1;
  OsType type = 0;
  if (pick < kTypes.size()) {
    type = Code(kTypes[pick]);
  } else {
    if (size < at + 4 + 2) return 0;
    type = MakeOsType(char(data[1]), char(data[2]), char(data[3]), char(data[4]));
    at += 4;
  }
  const sLONG id = sWORD(uWORD(data[at] << 8 | data[at + 1]));
  at += 2;
  const std::vector<uBYTE> stored(data + at, data + size);

  VConversionResourceFilter filter(nullptr, major, nullptr, nullptr);
  std::vector<uBYTE> bytes = stored;
  OsType out = type;
  bool goOn = true;
  filter.FilterResource(type, id, false, bytes, out, goOn);

  // A form of object records as a resource file of the other byte order turns it, read and written.
  if (type == Code("FOQZ")) {
    std::vector<uBYTE> form = stored;
    SwapResourceByType(1, type, sLONG(form.size()), form.data());
    SwapResourceByType(0, type, sLONG(form.size()), form.data());
  }
  // The users' block the filter hands to the security conversion, read into the two parts.
  if (type == Code("PAQZ") && (id == 0 || id == 1)) {
    std::vector<uBYTE> block = stored;
    if (SwapLegacyBlock(true, block.data(), block.size(), true) && !block.empty()) {
      auto manager = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
      manager->CreateEmptyPart(0);
      manager->CreateEmptyPart(1);
      ReadLegacyUsersAndGroups(int(id), block.data(), block.size(), manager->GetProvider(0), manager->GetProvider(1));
      // Ids stay in the ranges of their part whatever the block holds.
      for (int part = 0; part < 2; ++part)
        for (const auto& user : manager->GetProvider(part)->Users().Items())
          if ((part == 0) != (user->GetID() > 0)) std::abort();
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
