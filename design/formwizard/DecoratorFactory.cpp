#include "design/formwizard/AFormDecorator.h"
#include "design/formwizard/AFormPlatform.h"
#include "design/formwizard/AFormSimple.h"

AFormDecorator* CreateDecorator(nexa::sWORD style, AFormSample* sample, bool preview) {
  AFormDecorator* decorator = nullptr;
  switch (style) {
    case 1: decorator = new AFormClassic; break;
    case 2: decorator = new AFormWeb; break;
    case 3: decorator = new AFormDSimple; break;
    case 4: decorator = new AFormDMetallica; break;
    case 5: decorator = new AFormDLook3D; break;
    case 6: decorator = new AFormDSimple3D; break;
    case 7: decorator = new AFormDNext; break;
    case 8: decorator = new AFormDCactus; break;
    case 10: decorator = new AFormXP; break;
    case 11: decorator = new AFormOSX; break;
    default: return nullptr;  // 9 and unknown styles: no look, nothing built
  }
  decorator->SetOwner(sample, preview);
  return decorator;
}
