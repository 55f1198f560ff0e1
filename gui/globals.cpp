/*
 * Builds the program-wide Globals from the settings file (export path, endpoints, lookup settings,
 * risk rules, kept query count) and keeps it in a function-local static, which TheGlobals hands
 * out until ReleaseGlobals frees it.
 */
#include "gui/globals.h"

#include <cassert>
#include <memory>

#include "platform/endpoints_config.h"
#include "runs/risk_rules_file.h"
#include "store/history_settings.h"
#include "web/settings_location.h"

namespace brevink {
namespace {

// The one program-wide instance; lives from InitGlobals to ReleaseGlobals.
std::unique_ptr<Globals>& Instance() {
    static std::unique_ptr<Globals> instance;
    return instance;
}

}  // namespace

Globals& InitGlobals(const std::string& settingsPath) {
    auto globals = std::make_unique<Globals>();
    globals->settingsPath = settingsPath;
    globals->exportPath = ExportPathBeside(settingsPath);
    globals->endpoints = ReadEndpoints(settingsPath);
    globals->lookups = ReadLookupSettings(settingsPath);
    LoadRiskRules(*globals);
    globals->historyQueriesKept = ReadQueriesKept(settingsPath);
    // The instance is installed only after every read has finished, so TheGlobals never sees a
    // half-filled one.
    Instance() = std::move(globals);
    return *Instance();
}

void ReleaseGlobals() {
    Instance().reset();
}

Globals& TheGlobals() {
    assert(Instance() != nullptr && "InitGlobals has not run");
    return *Instance();
}

}  // namespace brevink
