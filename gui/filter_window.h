#pragma once
// The advanced filter's window: one row per field (keyword, "不包含", "启用"), the link to the
// usage page, the filter button and a line below them that tells what the last filter did.
// Enter filters, Esc closes. Owned by the main window, not modal; deletes itself when closed,
// so that the next opening restores its inputs from the settings file again.
#include <QWidget>
#include <string>

#include "table/filter_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace brevink {

// The filter that the window's inputs choose.
struct FilterCondition {
    FilterField field = FilterField::Title;
    std::string keyword;  // GBK, the whole text of the edit box
    bool notContaining = false;
};

class FilterWindow final : public QWidget {
    Q_OBJECT

  public:
    // Outer size and place of the window on screen (frame included where there is one).
    static constexpr int kLeft = 50;
    static constexpr int kTop = 50;
    static constexpr int kWidth = 442;
    static constexpr int kHeight = 206;  // the controls' 180 and the result line below them

    // helpPage: [Endpoints] HelpPage; empty for the guide bundled with the program. A failed
    // save of the inputs is told on `statusLine` (the main window's), which must outlive it.
    FilterWindow(QWidget* owner, const std::string& settingsPath, const std::string& helpPage,
                 QLabel* statusLine);
    FilterWindow(const FilterWindow&) = delete;
    FilterWindow& operator=(const FilterWindow&) = delete;

    // The anchor row when its radio button is on, else the URL row when its button is on,
    // else the title row; only the chosen row's keyword and "不包含" are read.
    FilterCondition ChosenCondition() const;

    // Shows the window at (50, 50) with its outer size; an open one is brought to the front.
    void ShowAtHome();

    // The address that the usage link opens.
    QUrl HelpUrl() const;

    // After a filter: "N 条符合条件，已排到最前" on the result line.
    void ShowMatched(size_t matched);

  signals:
    // "过 滤" was clicked; the inputs are already saved.
    void filterRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // One field's row of inputs.
    struct FieldInputs {
        FilterField field;
        QLineEdit* keyword = nullptr;
        QCheckBox* notContaining = nullptr;
        QRadioButton* use = nullptr;
    };

    void BuildControls();
    void OnFilterClicked();
    void OpenHelp();

    std::string settingsPath_;
    std::string helpPage_;
    QLabel* statusLine_;
    FieldInputs url_{FilterField::Url};
    FieldInputs anchor_{FilterField::Anchor};
    FieldInputs title_{FilterField::Title};
    QLabel* result_ = nullptr;  // what the last filter did
};

}  // namespace brevink
