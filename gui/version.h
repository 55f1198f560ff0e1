#pragma once
// The program's version, from the one place that sets it (the build's project version): the
// command line's --version, the about box, the AppStream release and the package all show it.
namespace brevink {

inline constexpr const char* kBrevinkVersion = BREVINK_VERSION;

}  // namespace brevink
