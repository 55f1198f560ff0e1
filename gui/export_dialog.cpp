/*
 * Lets the user choose the export format, the rows, the whole-domain option and the file. Format
 * casts the combo index straight to ExportFormat, so kFormats follows that enum's order. OnFormat
 * keeps the rest in step: the disavow format forces ticked rows and alone enables the whole-domain
 * box, and the path's suffix is changed to the format's.
 */
#include "gui/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace brevink {
namespace {

struct FormatInfo {
    const char* caption;
    const char* filter;
    const char* suffix;
};

// Index 0 is CSV, which the constructor picks for a .csv path. Two entries share the txt suffix,
// so only their filters tell them apart.
const FormatInfo kFormats[] = {
    {"CSV 表格（UTF-8）", "CSV 表格 (*.csv)", "csv"},
    {"拒绝文件（Google 格式）", "拒绝文件 (*.txt)", "txt"},
    {"文本（---- 分隔，同 123.txt）", "文本 (*.txt)", "txt"},
};

// Names the widget and returns the same pointer, so it can be created, named and stored in one
// expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

}  // namespace

ExportDialog::ExportDialog(QWidget* parent, const QString& path) : QDialog(parent) {
    setObjectName(QStringLiteral("对话框_导出"));
    setWindowTitle(QStringLiteral("导出外链"));
    format_ = Named(new QComboBox(this), "组合框_导出格式");
    for (const FormatInfo& format : kFormats) {
        format_->addItem(QString::fromUtf8(format.caption));
    }
    allRows_ = Named(new QRadioButton(QStringLiteral("全部行"), this), "单选框_全部行");
    tickedRows_ = Named(new QRadioButton(QStringLiteral("勾选的行"), this), "单选框_勾选的行");
    allRows_->setChecked(true);
    wholeHosts_ =
        Named(new QCheckBox(QStringLiteral("整个域名的外链都已勾选时，写成一行 domain:域名"), this),
              "选择框_整域名");
    path_ = Named(new QLineEdit(path, this), "编辑框_导出路径");
    auto* browse = Named(new QPushButton(QStringLiteral("浏览…"), this), "按钮_浏览");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导出"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    auto* form = new QFormLayout(this);
    auto* rowsRow = new QHBoxLayout;
    rowsRow->addWidget(allRows_);
    rowsRow->addWidget(tickedRows_);
    rowsRow->addStretch(1);
    form->addRow(QStringLiteral("格式："), format_);
    form->addRow(QStringLiteral("行："), rowsRow);
    form->addRow(QString(), wholeHosts_);
    form->addRow(QStringLiteral("文件："), pathRow);
    form->addRow(buttons);
    resize(520, sizeHint().height());

    // Any path not ending in .csv, an empty one included, starts on index 1. OnFormat is called
    // directly because the signal is connected only afterwards.
    format_->setCurrentIndex(path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? 0 : 1);
    OnFormat();
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { OnFormat(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // A path that is empty after trimming keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!Path().isEmpty()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExportFormat ExportDialog::Format() const {
    return static_cast<ExportFormat>(format_->currentIndex());
}

ExportRows ExportDialog::Rows() const {
    return Format() == ExportFormat::Disavow || tickedRows_->isChecked() ? ExportRows::Ticked
                                                                         : ExportRows::All;
}

bool ExportDialog::WholeHosts() const {
    return Format() == ExportFormat::Disavow && wholeHosts_->isChecked();
}

QString ExportDialog::Path() const {
    return path_->text().trimmed();
}

void ExportDialog::OnFormat() {
    const bool disavow = Format() == ExportFormat::Disavow;
    wholeHosts_->setEnabled(disavow);
    allRows_->setEnabled(!disavow);  // a disavow file names the ticked links only
    tickedRows_->setEnabled(!disavow);
    // For example, report.csv with the disavow format becomes report.txt in the same folder, and
    // a.b.csv becomes a.b.txt. An empty path stays empty.
    const QString suffix = QString::fromUtf8(kFormats[format_->currentIndex()].suffix);
    const QFileInfo file(Path());
    if (!Path().isEmpty() && file.suffix().compare(suffix, Qt::CaseInsensitive) != 0) {
        path_->setText(file.dir().filePath(file.completeBaseName() + '.' + suffix));
    }
}

// The save dialog's file types are the formats; the type chosen there is the format.
void ExportDialog::Browse() {
    QStringList filters;
    for (const FormatInfo& format : kFormats) {
        filters << QString::fromUtf8(format.filter);
    }
    QString chosenFilter = filters[format_->currentIndex()];
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出到"), Path(), filters.join(QStringLiteral(";;")), &chosenFilter,
        QFileDialog::DontConfirmOverwrite);  // the export asks, whether picked or typed
    if (chosen.isEmpty()) {
        return;
    }
    path_->setText(chosen);
    // The filter picked in the save dialog sets the format; a filter that is not found falls back
    // to index 0.
    format_->setCurrentIndex(
        static_cast<int>(std::max<qsizetype>(0, filters.indexOf(chosenFilter))));
    // Called again because the index may not have changed, and the suffix of the new path still
    // has to match.
    OnFormat();
}

}  // namespace brevink
