#pragma once
// The program-wide instance of the shared state (runs/globals.h): made by InitGlobals and freed
// by ReleaseGlobals.
#include <string>

#include "runs/globals.h"

namespace brevink {

Globals& InitGlobals(const std::string& settingsPath);
void ReleaseGlobals();
Globals& TheGlobals();

}  // namespace brevink
