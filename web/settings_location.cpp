/*
 * Chooses the settings file's path and places other files beside it. DefaultSettingsPath prefers
 * the program's directory and otherwise falls back to a per-user config directory, which it
 * creates. The Beside functions put their file in whatever directory the chosen settings path
 * names.
 */
#include "web/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace brevink {
namespace {

constexpr std::string_view kSettingsName = "配置.ini";
constexpr std::string_view kExportName = "123.txt";

std::string Join(const std::string& dir, std::string_view name) {
    // An empty directory yields the bare name, a path relative to the working directory.
    if (dir.empty()) {
        return std::string(name);
    }
    std::string path = dir;
    if (path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // Only a regular file counts; a directory of that name does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryWritable(const std::string& dir) {
    // Creating a file in a directory needs both write and search permission on it.
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Where a package manager puts programs; never a place for a user's settings.
bool IsSystemDirectory(std::string_view dir) {
    // Trailing slashes are cut so "/usr/" and "/usr" compare alike; a lone "/" stays as it is.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.remove_suffix(1);
    }
    return dir == "/usr" || dir.substr(0, 5) == "/usr/" || dir == "/bin" || dir == "/sbin";
}

// Creates every missing directory of `dir` (like mkdir -p); the last one gets `mode`.
void MakeDirectories(const std::string& dir, mode_t mode) {
    // The search starts at 1 so the root "/" itself is never made. Each parent gets 0755, and only
    // the full path gets `mode`.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(dir.c_str(), mode);
}

std::string UserConfigDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME falls back to HOME. With HOME unset too, the result is the
    // relative ".config/brevink".
    if (xdg != nullptr && xdg[0] == '/') {
        return Join(xdg, "brevink");
    }
    const char* home = std::getenv("HOME");
    return Join(Join(home != nullptr ? home : "", ".config"), "brevink");
}

}  // namespace

std::string DefaultSettingsPath(const std::string& programDir) {
    const std::string beside = Join(programDir, kSettingsName);
    if (FileExists(beside) || (DirectoryWritable(programDir) && !IsSystemDirectory(programDir))) {
        return beside;
    }
    const std::string dir = UserConfigDirectory();
    MakeDirectories(dir, 0700);
    return Join(dir, kSettingsName);
}

namespace {

std::string FileBeside(const std::string& settingsPath, std::string_view name) {
    const size_t slash = settingsPath.rfind('/');
    // A settings path with no slash has no directory, so the other file's path is its bare name
    // too.
    if (slash == std::string::npos) {
        return std::string(name);
    }
    return Join(settingsPath.substr(0, slash + 1), name);
}

}  // namespace

std::string ExportPathBeside(const std::string& settingsPath) {
    return FileBeside(settingsPath, kExportName);
}

std::string RiskRulesPathBeside(const std::string& settingsPath) {
    return FileBeside(settingsPath, "风险规则.txt");
}

}  // namespace brevink
