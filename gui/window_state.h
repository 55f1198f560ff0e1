#pragma once
// What the main window remembers between runs besides its controls' texts: where it stood and
// how large it was, the widths of the link list's columns and the site last chosen. These live
// in a section of their own, [WindowState], that nothing else in the settings file uses:
//   Geometry=x,y,width,height   the outer frame in its normal (not maximised) state
//   Maximized=Y|N
//   Columns=w0,w1,...            one width per column of 超级列表框1, in column order
//   Site=<GBK text>              the item of 组合框_域名 to select again after a login
//   RiskAtLeast=N                the score that "勾选风险 ≥ N 的外链…" offers (0-100)
#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace brevink {

inline constexpr const char* kWindowStateSection = "WindowState";
inline constexpr const char* kGeometryKey = "Geometry";
inline constexpr const char* kMaximizedKey = "Maximized";
inline constexpr const char* kColumnsKey = "Columns";
inline constexpr const char* kSiteKey = "Site";
inline constexpr const char* kRiskAtLeastKey = "RiskAtLeast";
inline constexpr int kDefaultRiskAtLeast = 60;

struct WindowState {
    std::optional<QRect> geometry;  // none kept (or unreadable): the window opens at home
    bool maximized = false;
    std::vector<int> columnWidths;  // empty: the default widths
    QString site;                   // empty: the list's first site
};

// Missing or malformed keys give the defaults above.
WindowState ReadWindowState(const std::string& settingsPath);
// One replacement of the file; false when it could not be written (the old file stays), with
// the system's reason in `failure` when given.
bool WriteWindowState(const std::string& settingsPath, const WindowState& state,
                      std::string* failure = nullptr);

// The score last asked for by "勾选风险 ≥ N 的外链…" (kDefaultRiskAtLeast when none or unreadable),
// and its own write of it (the rest of the section stays).
int ReadRiskAtLeast(const std::string& settingsPath);
bool WriteRiskAtLeast(const std::string& settingsPath, int score);

// `outer` moved and cut so that it lies inside `available` (a screen's area without panels),
// never smaller than `minimum` unless the screen itself is smaller.
QRect FitIntoScreen(QRect outer, QSize minimum, const QRect& available);

// The site to select the next time the list is filled (kept on the combo box itself, so that
// the code that fills it needs nothing but the box).
void SetRememberedSite(QComboBox* combo, const QString& site);
QString RememberedSite(const QComboBox* combo);
// Selects the remembered site when the list holds it; otherwise leaves the selection alone.
void SelectRememberedSite(QComboBox* combo);

}  // namespace brevink
