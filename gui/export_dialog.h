#pragma once
// The export dialog (对话框_导出): the file's format (CSV, the disavow file in Google's format,
// or the "----" text of 123.txt), which rows (all or the ticked ones; the disavow file always
// holds the ticked ones), for the disavow file whether whole hosts become "domain:" lines, and
// the file's path (typed, or chosen with "浏览…"). Changing the format changes the path's
// extension.
#include <QDialog>
#include <QString>

#include "formats/export_rows.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace brevink {

enum class ExportFormat { Csv = 0, Disavow = 1, DashText = 2 };

class ExportDialog final : public QDialog {
  public:
    // `path`: the path offered first; its extension picks the format (".csv" CSV, else the
    // disavow file).
    ExportDialog(QWidget* parent, const QString& path);

    ExportFormat Format() const;
    ExportRows Rows() const;  // for the disavow file always the ticked rows
    bool WholeHosts() const;
    QString Path() const;

  private:
    void OnFormat();
    void Browse();

    QComboBox* format_;
    QRadioButton* allRows_;
    QRadioButton* tickedRows_;
    QCheckBox* wholeHosts_;
    QLineEdit* path_;
};

}  // namespace brevink
