#pragma once
#include "legacy/toolbox/events/VKeySwitch.h"
