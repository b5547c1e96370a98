#include "design/formwizard/WizardOptions.h"

using namespace nexa;

namespace {

constexpr uWORD kWOLimitWidth = 0x0040, kWOStrictWidth = 0x0080, kWOLabelsAbove = 0x4000, kWOLabelsFront = 0x8000;

struct WizardOptionBit {
  uWORD mask;
  const char* variable;
  uBYTE kinds;  // bit k for kind k
  bool inverted;
};

constexpr uBYTE K(int a, int b = 0, int c = 0, int d = 0) {
  return uBYTE((1 << a) | (b ? 1 << b : 0) | (c ? 1 << c : 0) | (d ? 1 << d : 0));
}

// A list screen's limited and strict width are read apart: the second depends on the first.
constexpr WizardOptionBit kWOBits[] = {
    {0x0002, "bWithTime", K(3, 4), false},
    {0x0004, "bWithDate", K(3, 4), false},
    {0x0010, "b1FieldPerL", K(1, 3), false},
    {0x0020, "bUseDynaNames", K(1, 2, 3, 4), false},
    {0x0040, "bAdjustSize", K(1, 3), true},
    {0x0080, "bAdjustSize", K(4), true},
    {0x0100, "bEnterLinke", K(1, 2), false},
    {0x0200, "bUseMultiPa", K(1), false},
    {0x0400, "bWithPageNo", K(3, 4), false},
    {0x0800, "bWithPict", K(1, 2, 3), false},
    {0x1000, "bWithTitle", K(1, 2, 3, 4), false},
    {0x2000, "bWithRecNum", K(1, 3), false},
    {kWOLabelsAbove, "dLabelTop", K(1, 2, 3, 4), false},
    {kWOLabelsFront, "dLabelFront", K(1, 3), false},
};

bool WOKindHas(const WizardOptionBit& bit, sLONG kind) { return kind >= 1 && kind <= 4 && (bit.kinds >> kind) & 1; }

}  // namespace

void ShowWizardOptions(sLONG kind, uWORD options, const WizardOptionVariables& page) {
  for (const WizardOptionBit& bit : kWOBits)
    if (WOKindHas(bit, kind)) page.set(bit.variable, ((options & bit.mask) != 0) != bit.inverted ? 1 : 0);
  if (kind >= 1 && kind <= 4) page.set("dNoLabel", (options & (kWOLabelsAbove | kWOLabelsFront)) == 0 ? 1 : 0);
  if (kind == 2) {
    const bool limited = options & kWOLimitWidth;
    page.set("bMaxWidth", limited ? 1 : 0);
    page.set("bStrictWidth", limited && (options & kWOStrictWidth) ? 1 : 0);
    page.enable("bStrictWidth", limited);
  }
}

uWORD ReadWizardOptions(sLONG kind, uWORD options, const WizardOptionVariables& page) {
  for (const WizardOptionBit& bit : kWOBits) {
    if (!WOKindHas(bit, kind)) continue;
    if ((page.get(bit.variable) != 0) != bit.inverted)
      options |= bit.mask;
    else
      options &= uWORD(~bit.mask);
  }
  if (kind == 2) {
    options &= uWORD(~(kWOLimitWidth | kWOStrictWidth | kWOLabelsFront));
    const bool limited = page.get("bMaxWidth") != 0;
    if (limited) {
      options |= kWOLimitWidth;
      if (page.get("bStrictWidth") != 0) options |= kWOStrictWidth;
    } else {
      page.set("bStrictWidth", 0);
    }
    page.enable("bStrictWidth", limited);
  }
  if (kind == 4) options &= uWORD(~(0x0800 | 0x2000 | kWOLabelsFront));
  return options;
}
