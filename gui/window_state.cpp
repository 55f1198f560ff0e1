/*
 * Keeps the main window's state in one settings section: its geometry as "x,y,w,h", the maximized
 * flag, the column widths, the site and the risk score used by the view filter. Damaged values
 * that are read back become an empty optional, an empty vector or the default score, never bad
 * numbers. FitIntoScreen clamps a remembered rectangle to the available screen area. The site
 * helpers hold a site on the combo box as a dynamic property until SelectRememberedSite finds it
 * in the list.
 */
#include "gui/window_state.h"

#include <QComboBox>
#include <QStringList>
#include <QVariant>
#include <algorithm>

#include "gui/qt_text.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

constexpr const char* kRememberedSiteProperty = "rememberedSite";
constexpr int kMaxColumnWidth = 10000;  // a width beyond any screen is a damaged value

std::string Read(const std::string& settingsPath, const char* key) {
    return ReadProfileString(settingsPath, kWindowStateSection, key, "");
}

// "a,b,c" as numbers; empty when any part is not a number.
std::vector<int> NumbersOf(const std::string& text) {
    std::vector<int> numbers;
    if (text.empty()) {
        return numbers;
    }
    for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','))) {
        bool ok = false;
        // Parts are trimmed, so " 3, 4" gives {3, 4}; "3,,4" fails on the empty part and gives {}.
        const int number = part.trimmed().toInt(&ok);
        if (!ok) {
            return {};
        }
        numbers.push_back(number);
    }
    return numbers;
}

std::string TextOf(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += (text.empty() ? "" : ",") + std::to_string(number);
    }
    return text;
}

std::optional<QRect> GeometryOf(const std::string& text) {
    const std::vector<int> parts = NumbersOf(text);
    // Exactly four numbers with a positive size; "10,20,0,5" gives nullopt.
    if (parts.size() != 4 || parts[2] <= 0 || parts[3] <= 0) {
        return std::nullopt;
    }
    return QRect(parts[0], parts[1], parts[2], parts[3]);
}

std::vector<int> ColumnWidthsOf(const std::string& text) {
    std::vector<int> widths = NumbersOf(text);
    // One bad width rejects the whole list, so "120,-1" gives {}; an empty list stays empty.
    const bool usable = std::all_of(widths.begin(), widths.end(), [](int width) {
        return width >= 0 && width <= kMaxColumnWidth;
    });
    return usable ? widths : std::vector<int>{};
}

// One axis: the start and length that keep [start, start + length) inside [low, low + room).
void FitAxis(int& start, int& length, int minimum, int low, int room) {
    // The lower bound min(minimum, room) keeps the bounds ordered on a small screen. With low 0,
    // room 1920, minimum 400, length 2500 and start 100: length becomes 1920 and start is clamped
    // to 0.
    length = std::clamp(length, std::min(minimum, room), room);
    start = std::clamp(start, low, low + room - length);
}

}  // namespace

WindowState ReadWindowState(const std::string& settingsPath) {
    WindowState state;
    state.geometry = GeometryOf(Read(settingsPath, kGeometryKey));
    // Any text other than kProfileYes, an empty one included, reads as not maximized.
    state.maximized = Read(settingsPath, kMaximizedKey) == kProfileYes;
    state.columnWidths = ColumnWidthsOf(Read(settingsPath, kColumnsKey));
    state.site = toQt(Read(settingsPath, kSiteKey));
    return state;
}

bool WriteWindowState(const std::string& settingsPath, const WindowState& state,
                      std::string* failure) {
    std::vector<ProfileEntry> entries;
    // With no geometry, no geometry entry is written.
    if (state.geometry) {
        const QRect& g = *state.geometry;
        entries.push_back({kGeometryKey, TextOf({g.x(), g.y(), g.width(), g.height()})});
    }
    entries.push_back({kMaximizedKey, std::string(state.maximized ? kProfileYes : kProfileNo)});
    entries.push_back({kColumnsKey, TextOf(state.columnWidths)});
    entries.push_back({kSiteKey, fromQt(state.site)});
    return WriteProfileSection(settingsPath, kWindowStateSection, entries, failure);
}

int ReadRiskAtLeast(const std::string& settingsPath) {
    bool ok = false;
    const int score = QString::fromStdString(Read(settingsPath, kRiskAtLeastKey)).toInt(&ok);
    // "150" or "abc" gives kDefaultRiskAtLeast; "0" and "100" are kept.
    return ok && score >= 0 && score <= 100 ? score : kDefaultRiskAtLeast;
}

bool WriteRiskAtLeast(const std::string& settingsPath, int score) {
    return WriteProfileString(settingsPath, kWindowStateSection, kRiskAtLeastKey,
                              std::to_string(score));
}

QRect FitIntoScreen(QRect outer, QSize minimum, const QRect& available) {
    if (available.isEmpty()) {
        return outer;  // no screen known: nothing to fit into
    }
    int x = outer.x();
    int y = outer.y();
    int width = outer.width();
    int height = outer.height();
    FitAxis(x, width, minimum.width(), available.x(), available.width());
    FitAxis(y, height, minimum.height(), available.y(), available.height());
    return {x, y, width, height};
}

void SetRememberedSite(QComboBox* combo, const QString& site) {
    combo->setProperty(kRememberedSiteProperty, site);
}

QString RememberedSite(const QComboBox* combo) {
    return combo->property(kRememberedSiteProperty).toString();
}

void SelectRememberedSite(QComboBox* combo) {
    const QString site = RememberedSite(combo);
    // An empty remembered site, or one not in the list under an exact match, leaves the current
    // index as it is.
    const int index = site.isEmpty() ? -1 : combo->findText(site, Qt::MatchExactly);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

}  // namespace brevink
