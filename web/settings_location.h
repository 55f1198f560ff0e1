#pragma once
// Where the settings file "配置.ini" and the export file "123.txt" live. Paths here are file
// system paths (UTF-8 bytes), not GBK texts.
#include <string>

namespace brevink {

// The program's directory when it already holds "配置.ini", or when it is writable and not a
// system directory (/usr/..., /bin, /sbin: an installed program, also when run by root): a
// portable install. Otherwise $XDG_CONFIG_HOME/brevink, or ~/.config/brevink when
// XDG_CONFIG_HOME is unset or relative (the directory is created, mode 0700). Settings are
// never silently lost because the program sits in a read-only place such as /usr/bin.
std::string DefaultSettingsPath(const std::string& programDir);

// "123.txt" in the directory of the settings file.
std::string ExportPathBeside(const std::string& settingsPath);

// The user's risk rules, "风险规则.txt", in the directory of the settings file.
std::string RiskRulesPathBeside(const std::string& settingsPath);

}  // namespace brevink
