#pragma once
// The settings file: an INI file in GBK, read and written one key at a time.
// Section and key names compare ignoring ASCII case; blanks around a value are dropped;
// a missing file, section or key gives the default; a write replaces only its own line
// (creating the file and the section when needed) and keeps every other line as it was.
// The file is written to a temporary file beside it and renamed over it, mode 0600 (through a
// symbolic link to the file it leads to).
#include <string>
#include <string_view>
#include <vector>

namespace brevink {

inline constexpr size_t kProfileValueMax = 10239;  // longer values are cut when read

// A yes/no value as the file holds it; only exactly "Y" reads as yes.
inline constexpr std::string_view kProfileYes = "Y";
inline constexpr std::string_view kProfileNo = "N";

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// Returns false when the file could not be written (the old file then stays as it was).
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

struct ProfileEntry {
    std::string key;
    std::string value;
};

// Writes every entry into the section, in order, as WriteProfileString would one after the
// other, with one replacement of the file. Nothing is written when the section or a key is
// unusable or the file cannot be read or written; false then, with the reason in `failure`
// when given (the system's error text).
bool WriteProfileSection(const std::string& path, std::string_view section,
                         const std::vector<ProfileEntry>& entries, std::string* failure = nullptr);

}  // namespace brevink
