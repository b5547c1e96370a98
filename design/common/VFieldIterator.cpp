#include "design/common/VFieldIterator.h"

#include "database/VDBQzTableProxy.h"

VFieldIterator::VFieldIterator(const VDBQzTableProxy* proxy)
    : fProxy(proxy), fField(proxy ? proxy->GetFirstFieldNumber() : 0) {}

bool VFieldIterator::Next() {
  if (fField != 0) fField = fProxy->GetNextFieldNumber(fField);
  return fField != 0;
}
