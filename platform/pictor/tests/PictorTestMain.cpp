// The drawing layer's tests run with the repository's fonts and end by shutting the layer down.
#include "platform/pictor/tests/PictorTestEnvironment.h"

