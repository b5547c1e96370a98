// The form wizard's stored records, as a user's host database may hold them damaged: the first
// byte chooses the reader (0 a style set, 1 the button actions, 2 a button family, 3 a button
// layout), the rest is the record. A style set that reads is edited and must still read, with
// one style more; nothing reads outside the record.
#include <vector>

#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AStyleSet.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(wizard_records) {
  if (size < 1 || size > 1 << 16) return 0;
  const std::vector<nexa::uBYTE> record(data + 1, data + size);
  switch (data[0] % 4) {
    case 0: {
      std::vector<size_t> offsets;
      if (!ParseStyleSetRecord(record, offsets)) return 0;
      AStyleSet set(record, -1);
      AStyle style;
      for (nexa::sWORD n : {1, 2, 31, 1000, 1019}) set.Find(n, style);
      const nexa::sLONG count = set.CountStyles();
      if (set.Has(777) || !set.EnsureStyle(777)) return 0;
      if (!set.Find(777, style) || style.number != 777) __builtin_trap();
      style.fontName = nexa::VString("Lucida Grande");
      if (!set.SetStyle(style)) __builtin_trap();
      set.EndEdit(true);
      std::vector<size_t> after;
      if (!ParseStyleSetRecord(set.GetData(), after) || nexa::sLONG(after.size()) != count + 1) __builtin_trap();
      return 0;
    }
    case 1: {
      std::vector<AActionEntry> actions;
      ParseActionList(record, actions);
      return 0;
    }
    case 2: {
      std::vector<AFamilyButton> buttons;
      if (!ParseButtonFamily(record, buttons)) return 0;
      AButtonFamily family(record, nexa::VString("fuzz"), buttons);
      for (const AFamilyButton& b : buttons) {
        nexa::sWORD a = nexa::sWORD(b.action - 1);
        family.ValidateAction(a);
        if (a != 0 && !family.FindButton(a)) __builtin_trap();
        family.NextAction(b.action);
        family.PreviousAction(b.action);
      }
      return 0;
    }
    default: {
      // Never more entries than the record holds whole, whatever its count says.
      const size_t held = record.size() >= kButtonLayoutHeader ? (record.size() - kButtonLayoutHeader) / kButtonLayoutEntrySize : 0;
      if (GetButtonLayoutEntries(record).size() > held) __builtin_trap();
      return 0;
    }
  }
}
