// What the main window keeps between runs besides its controls' texts: its place and size, the
// link list's column widths and the chosen site ([WindowState], see window_state.h).
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <algorithm>
#include "gui/link_column_fit.h"
#include "gui/link_list_view.h"

#include "gui/link_list_view.h"
#include "gui/main_window.h"
#include "gui/window_settings.h"
#include "table/link_columns.h"

namespace brevink {
namespace {

// The free area of the screen that holds the middle of `outer`, else of the primary screen.
QRect AvailableAreaFor(const QRect& outer) {
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

void MainWindow::RestoreColumnWidths() {
    QHeaderView* header = controls_.links.list->header();
    const std::vector<int>& widths = remembered_.columnWidths;
    for (const LinkColumnSpec& column :
         LinkColumnTable().first(std::min<size_t>(kLinkColumns, widths.size()))) {
        header->resizeSection(column.column,
                              std::max(widths[column.column], header->minimumSectionSize()));
    }
}

// A site the user picks is the one to select again when the list is filled anew (after the
// next login in this run, or in the next run).
void MainWindow::RememberSiteChoices() {
    QComboBox* combo = controls_.links.siteCombo;
    SetRememberedSite(combo, remembered_.site);
    connect(combo, &QComboBox::activated, combo,
            [combo] { SetRememberedSite(combo, combo->currentText()); });
}

QRect MainWindow::WantedOuterRect() const {
    return remembered_.geometry.value_or(QRect(QPoint(kWindowLeft, kWindowTop), HomeOuterSize()));
}

// The frame is not known yet: the smallest outer size is the default outer size less what the
// layout lets the client area lose.
QRect MainWindow::OuterRectToShow() const {
    const QRect outer = WantedOuterRect();
    const QSize minimum = MainWindowMinimumSize(HomeOuterSize());
    return FitIntoScreen(outer, minimum, AvailableAreaFor(outer));
}

// A window that was never shown has no place or column widths of its own yet: the remembered
// ones stay.
WindowState MainWindow::CurrentState() const {
    WindowState state = remembered_;
    const QComboBox* combo = controls_.links.siteCombo;
    state.site = combo->currentIndex() >= 0 ? combo->currentText() : RememberedSite(combo);
    if (!isVisible()) {
        return state;
    }
    state.maximized = isMaximized();
    // The normal geometry is the client area; the frame around it is the one of the moment.
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
    state.geometry = (state.maximized ? normalGeometry() : client) + frame;
    if (cutToFit_ && state.geometry == targetOuter_) {
        // Cut to fit a smaller screen (or a larger scale) and left so by the user: the place and
        // size wanted stay for the next start on a screen that has room for them.
        state.geometry = remembered_.geometry;
    }
    if (!columnFit_->UserWidths()) {
        return state;  // the widths follow the window until the user sets one
    }
    const QHeaderView* header = controls_.links.list->header();
    state.columnWidths.clear();
    for (const LinkColumnSpec& column : LinkColumnTable()) {
        state.columnWidths.push_back(header->sectionSize(column.column));
    }
    return state;
}

bool MainWindow::SaveAllSettings(std::string* failure) {
    std::string controlsFailure;
    const bool controlsSaved =
        SaveWindowSettings(this, globals_.settingsPath, "", controls_.status, &controlsFailure);
    const bool stateSaved = WriteWindowState(globals_.settingsPath, CurrentState(), failure);
    if (!controlsSaved && failure != nullptr) {
        *failure = controlsFailure;
    }
    return controlsSaved && stateSaved;
}

}  // namespace brevink
