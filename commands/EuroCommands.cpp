// Euro convert: amounts between the currencies that the euro replaced, through the euro, with the
// conversion rates kept as resources 'euro' (units of the currency per euro) named by the code.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "resources/VResourceChain.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::OsType kResType_EuroRate = nexa::MakeOsType('e', 'u', 'r', 'o');

// The rate of a currency; 0 when it has none (a conversion step with it then gives 0).
double EuroRate(const VResourceChain* chain, const VString& code) {
  std::vector<nexa::uBYTE> data;
  if (!chain || !chain->GetNamedResource(kResType_EuroRate, code, data) || data.size() < 8) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | data[size_t(i)];  // stored big-endian
  double rate;
  std::memcpy(&rate, &bits, sizeof rate);
  return std::isfinite(rate) ? rate : 0;
}

// Currencies without cents.
sLONG DecimalsOf(const VString& code) {
  for (const char* whole : {"LUF", "ITL", "BEF", "ESP"})
    if (code.EqualToStringRaw(VString(whole))) return 0;
  return 2;
}

double Divide(double amount, double rate) { return rate == 0 ? 0 : amount / rate; }

double RoundEuroAmount(double value, sLONG decimals) {
  const double scale = std::pow(10.0, double(decimals));
  const double v = value * scale;
  const double a = std::fabs(v);
  double rounded = a - std::floor(a) >= 0.4999999 ? std::floor(a + 0.51) : std::floor(a + 0.5);
  if (v < 0) rounded = -rounded;
  return rounded / scale;
}

}  // namespace

// Euro convert(amount; source currency; target currency): a real.
void Command_676(CommandCall& call, sLONG) {
  const double amount = GetRealParameter(call, 1);
  VString source, target;
  GetTextParameter(call, 2, source);
  GetTextParameter(call, 3, target);
  if (GetPendingLanguageErrorCode() != 0) return;
  source.Truncate(std::min<sLONG>(source.GetLength(), 3));
  target.Truncate(std::min<sLONG>(target.GetLength(), 3));
  VQzDatabase* database = GetCallDatabase(call);
  const VResourceChain* chain = database ? database->GetResourceChain() : nullptr;
  const VString euro("EUR");
  const bool fromEuro = source.EqualToStringRaw(euro), toEuro = target.EqualToStringRaw(euro);
  double x = amount;
  if (fromEuro || toEuro) {
    if (source.EqualToStringRaw(target)) return SetRealResult(call, amount);
    if (toEuro) return SetRealResult(call, RoundEuroAmount(Divide(amount, EuroRate(chain, source)), 2));
  } else {
    x = Divide(amount, EuroRate(chain, source));
  }
  SetRealResult(call, RoundEuroAmount(x * EuroRate(chain, target), DecimalsOf(target)));
}
