#pragma once

// What nearly every test uses: byte helpers and scripted prompts. The rigs have headers of their
// own (toolrig.h, driverrig.h, addonrig.h, firmwarerig.h, simprogram.h).

#include "bytes.h"
#include "scriptedprompts.h"
