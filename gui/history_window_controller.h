#pragma once
// Fills the "外链历史" window from brevink.db (read on the database thread, shown on the UI
// thread) and writes the exports of its lost links.
#include <QObject>
#include <QPointer>
#include <string>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "store/database.h"

class QWidget;

namespace brevink {

class HistoryWindow;

class HistoryWindowController final : public QObject {
  public:
    // `window` is the parent of the history window and its dialogs; it, the controls, the
    // globals and the database must outlive this.
    HistoryWindowController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                            Database& database, QObject* parent);

    // The account and site whose history the window shows (GBK): those of the last query;
    // before any, the logged-in account and the site chosen in the site box.
    void SetSite(const std::string& account, const std::string& site);
    // Opens the window (or raises it) and reads the history.
    void Open();
    // Reads the history again when the window is open.
    void Refresh();

    HistoryWindow* Window() const;  // null while closed

  private:
    void LoadLost(qint64 queryId);
    void Export(bool csv);

    QWidget* owner_;
    Globals& globals_;
    const MainWindowControls& controls_;
    Database& database_;
    QPointer<HistoryWindow> window_;
    std::string account_;
    std::string site_;
    bool siteSet_ = false;
};

}  // namespace brevink
