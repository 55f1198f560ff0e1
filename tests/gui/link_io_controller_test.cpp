// Links in and out on the main window's link list (offscreen): the popup menu's new entries
// after the first seven, export through the dialog, import of tick lists, ticking by host, the
// keep-list and its green rows, the count of ticked rows, the keys Space, Ctrl+A and Ctrl+C,
// and the sort arrow of the header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "formats/csv_export.h"
#include "formats/disavow_file.h"
#include "formats/export_table.h"
#include "gui/export_dialog.h"
#include "gui/filter_window.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/main_window_fixture.h"
#include "gui/qt_text.h"
#include "store/keep_list.h"
#include "support/journal_folder.h"
#include "support/link_rows.h"
#include "web/codepage.h"
#include "web/file_replace.h"

namespace brevink {
namespace {

using test::Control;
using test::RowSpec;
using test::WaitFor;
using Ticks = std::vector<int>;

std::string ReadBack(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

class LinkIoTest : public test::MainWindowTest {
  protected:
    bool StatusBecomes(const QString& text) {
        const bool seen = WaitFor([&] { return Status() == text; });
        EXPECT_EQ(Status(), text);
        return seen;
    }
    // The file dialog that `entry` opened, answered with `path`.
    void AnswerFileDialog(const char* entry, const char* dialogName, const std::string& path) {
        Trigger(entry);
        auto* dialog = Control<QFileDialog>(window.get(), dialogName);
        ASSERT_NE(dialog, nullptr) << dialogName;
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its button does
    }
    void ExportThroughDialog(ExportFormat format, const std::string& path, bool wholeHosts = false,
                             bool tickedOnly = false) {
        Trigger("导出…");
        auto* dialog = Control<ExportDialog>(window.get(), "对话框_导出");
        ASSERT_NE(dialog, nullptr);
        Control<QComboBox>(dialog, "组合框_导出格式")->setCurrentIndex(static_cast<int>(format));
        Control<QCheckBox>(dialog, "选择框_整域名")->setChecked(wholeHosts);
        Control<QRadioButton>(dialog, tickedOnly ? "单选框_勾选的行" : "单选框_全部行")
            ->setChecked(true);
        Control<QLineEdit>(dialog, "编辑框_导出路径")->setText(QString::fromStdString(path));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    // The export through the dialog, waited for: the status line is cleared first, and the
    // export's last word replaces its progress line.
    void Export(ExportFormat format, const std::string& path, bool wholeHosts = false,
                bool tickedOnly = false) {
        Control<QLabel>(window.get(), "标签_状态")->clear();
        ExportThroughDialog(format, path, wholeHosts, tickedOnly);
        EXPECT_TRUE(WaitFor([&] {
            return !Status().isEmpty() && !Status().startsWith(QStringLiteral("正在导出"));
        }));
    }
    // The open question box of that name.
    QMessageBox* Box(const char* name) {
        QMessageBox* found = nullptr;
        WaitFor([&] {
            for (QMessageBox* box : window->findChildren<QMessageBox*>(QString::fromUtf8(name))) {
                found = box->isVisible() ? box : found;
            }
            return found != nullptr;
        });
        return found;
    }
    // Clicks the box's button of that caption.
    void Answer(QMessageBox* box, const char* caption) {
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8(caption)) {
                button->click();
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption;
    }
    // Foreground and tooltip of every row's URL cell: 1 where the row shows as kept. The tooltip
    // is the cell's full text, with the keep-list's note on kept rows.
    Ticks KeptShown() {
        Ticks kept;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, 1);
            const bool green = model->data(cell, Qt::ForegroundRole).isValid();
            const QString tip = model->data(cell, Qt::ToolTipRole).toString();
            const QString text = model->data(cell, Qt::DisplayRole).toString();
            EXPECT_EQ(
                tip, green ? text + QStringLiteral("\n域名在保留名单中：拒绝外链时不会提交") : text)
                << row;
            kept.push_back(green ? 1 : 0);
        }
        return kept;
    }
};

TEST_F(LinkIoTest, TheFirstSevenEntriesKeepTheirPlacesAndTheNewOnesFollow) {
    QStringList entries;
    for (const QAction* action : Menu()->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    const QStringList first = {"高级过滤", "-",        "勾选选中", "反选选中",     "-", "全部勾选",
                               "全部取消", "全部反选", "-",        "拒绝勾选外链", "-"};
    ASSERT_GE(entries.size(), first.size());
    EXPECT_EQ(entries.mid(0, first.size()), first);
    for (const char* added : {"导出…", "导入勾选列表…", "勾选同域名的外链", "加入保留名单",
                              "移出保留名单", "导出保留名单…", "导入保留名单…"}) {
        EXPECT_GT(entries.indexOf(QString::fromUtf8(added)), first.size() - 1) << added;
    }
}

// The dialog offers a file beside the settings file first (where 123.txt goes), then in the
// folder of the last export; a disavow file always holds the ticked rows.
TEST_F(LinkIoTest, ExportStartsBesideTheSettingsThenInTheLastFolder) {
    Fill({RowSpec("http://a.example/1", "", "", -1, true)});
    auto offered = [this] {
        Trigger("导出…");
        auto* dialog = Control<ExportDialog>(window.get(), "对话框_导出");
        const QString path = Control<QLineEdit>(dialog, "编辑框_导出路径")->text();
        Control<QComboBox>(dialog, "组合框_导出格式")
            ->setCurrentIndex(static_cast<int>(ExportFormat::Disavow));
        EXPECT_FALSE(Control<QRadioButton>(dialog, "单选框_全部行")->isEnabled());
        EXPECT_EQ(dialog->Rows(), ExportRows::Ticked);
        dialog->reject();
        QCoreApplication::processEvents();
        return QFileInfo(path).absolutePath();
    };
    EXPECT_EQ(offered(), QFileInfo(QString::fromStdString(settings.dir())).absoluteFilePath());
    ASSERT_TRUE(QDir(QString::fromStdString(settings.dir())).mkdir(QStringLiteral("out")));
    Export(ExportFormat::Csv, Path("out/a.csv"));
    EXPECT_EQ(offered(), QFileInfo(QString::fromStdString(Path("out"))).absoluteFilePath());
}

TEST_F(LinkIoTest, ExportWritesEachFormatAndSaysWhereAndHowMany) {
    Fill({RowSpec("http://a.example/1", Gb18030(u8"中文,锚"), "=title", 3, true),
          RowSpec{.url = "http://a.example/2", .checked = true}, RowSpec("http://b.example/1")});

    const std::string csv = Path("links.csv");
    Export(ExportFormat::Csv, csv);
    EXPECT_EQ(ReadBack(csv), ExportCsv(links()));
    EXPECT_EQ(Status(), QStringLiteral("已导出 3 行到 ") + QString::fromStdString(csv));

    const std::string text = Path("links.txt");
    Export(ExportFormat::DashText, text);
    EXPECT_EQ(ReadBack(text), ExportText(links()));

    // The ticked rows only, each with its ID in the list.
    const std::string ticked = Path("ticked.csv");
    Export(ExportFormat::Csv, ticked, false, true);
    const std::string tickedCsv = ReadBack(ticked);
    EXPECT_EQ(tickedCsv, ExportCsv(links(), ExportRows::Ticked));
    EXPECT_NE(tickedCsv.find("\r\n2,http://a.example/2,"), std::string::npos);
    EXPECT_EQ(tickedCsv.find("b.example"), std::string::npos);
    EXPECT_EQ(Status(), QStringLiteral("已导出 2 行到 ") + QString::fromStdString(ticked));
    const std::string tickedText = Path("ticked.txt");
    Export(ExportFormat::DashText, tickedText, false, true);
    EXPECT_EQ(ReadBack(tickedText),
              "1----http://a.example/1----" + Gb18030(u8"中文,锚") +
                  "----=title----3----\r\n2----http://a.example/2----------------\r\n");

    const std::string disavow = Path("disavow.txt");
    Export(ExportFormat::Disavow, disavow, true);
    const QString written = QStringLiteral("已导出拒绝文件到 ") + QString::fromStdString(disavow) +
                            QStringLiteral("：0 条外链，1 个 domain: 行");
    EXPECT_TRUE(WaitFor([&] { return Status().startsWith(written); })) << Status().toStdString();
    EXPECT_NE(ReadBack(disavow).find("\ndomain:a.example\n"), std::string::npos);

    // A failure names its reason.
    const std::string lost = Path("no-such-folder/x.csv");
    Export(ExportFormat::Csv, lost);
    EXPECT_EQ(Status(), QStringLiteral("导出失败，无法写入 %1：%2")
                            .arg(QString::fromStdString(lost),
                                 QString::fromLocal8Bit(std::strerror(ENOENT))));
}

// A typed path of an existing file is replaced only after 替换; 取消 leaves the file alone.
TEST_F(LinkIoTest, AnExportToAnExistingFileAsksFirst) {
    Fill({RowSpec{.url = "http://a.example/1", .checked = true}});
    const std::string csv = Path("existing.csv");
    std::ofstream(csv, std::ios::binary) << "the user's own";
    for (const char* answer : {"取消", "替换"}) {
        ExportThroughDialog(ExportFormat::Csv, csv);
        QMessageBox* box = Box("消息框_替换文件");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(),
                  QStringLiteral("文件 %1 已存在，要替换它吗？").arg(QString::fromStdString(csv)));
        EXPECT_EQ(ReadBack(csv), "the user's own");  // nothing written before the answer
        Answer(box, answer);
    }
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已导出 1 行")); }));
    EXPECT_EQ(ReadBack(csv), ExportCsv(links()));
}

// brevink.db and SQLite's files beside it are never read or replaced as a list: that would drop
// the journal's locks or put a text where the journal was. A link to one is caught too.
TEST_F(LinkIoTest, TheJournalFilesAreRefusedAsImportOrExportFiles) {
    Fill({RowSpec{.url = "http://a.example/1", .checked = true}});
    // Another folder's journal: the check goes by the file's name, whatever its folder.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("other"))));
    const std::string db = Path("other/brevink.db");
    { std::ofstream(db) << "SQLite format 3"; }
    const std::string link = Path("other/list.txt");
    ASSERT_EQ(::symlink(db.c_str(), link.c_str()), 0);
    for (const std::string& path : {db, Path("other/brevink.db-wal"), link}) {
        ExportThroughDialog(ExportFormat::Csv, path);
        EXPECT_TRUE(Status().contains(QStringLiteral("是 Brevink 的提交记录文件"))) << path;
        AnswerFileDialog("导入勾选列表…", "对话框_导入勾选列表", db);
        EXPECT_TRUE(Status().contains(QStringLiteral("是 Brevink 的提交记录文件"))) << path;
    }
    EXPECT_EQ(ReadBack(db), "SQLite format 3");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("other/brevink.db-wal"))));
}

// Past the format's limits the box comes before anything is written: domain lines where they
// fit, else nothing.
TEST_F(LinkIoTest, ADisavowFileOverTheLimitsAsksBeforeWriting) {
    const int rows = static_cast<int>(kDisavowMaxLines) + 1000;
    std::vector<RowSpec> specs;
    for (int i = 0; i < rows; ++i) {
        // Two hosts, all their rows ticked: domain lines fit.
        specs.emplace_back(
            "http://" + std::string(i % 2 ? "a" : "b") + ".example/" + std::to_string(i), "", "",
            -1, true);
    }
    Fill(specs);
    const std::string disavow = Path("disavow.txt");
    for (const char* answer : {"取消", "改写成 domain: 行"}) {
        ExportThroughDialog(ExportFormat::Disavow, disavow);
        QMessageBox* box = Box("消息框_拒绝文件超限");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("超出 Google 的上限"))) << answer;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(disavow))) << answer;
        EXPECT_TRUE(Status().startsWith(QStringLiteral("拒绝文件未写入："))) << answer;
        Answer(box, answer);
    }
    // The domain lines are built under the keep-list read afresh on the database thread.
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已导出拒绝文件到 ")); }))
        << Status().toStdString();
    const std::string written = ReadBack(disavow);
    EXPECT_NE(written.find("\ndomain:a.example\n"), std::string::npos);
    EXPECT_NE(written.find("\ndomain:b.example\n"), std::string::npos);
    EXPECT_EQ(written.find("http://"), std::string::npos);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("已导出拒绝文件到 ")));
}

TEST_F(LinkIoTest, ADisavowFileThatDoesNotFitEvenAsDomainLinesIsNotWritten) {
    std::vector<RowSpec> specs;
    for (size_t i = 0; i < kDisavowMaxLines + 10; ++i) {
        specs.push_back({.url = "http://h" + std::to_string(i) + ".example/", .checked = true});
    }
    Fill(specs);
    const std::string disavow = Path("disavow.txt");
    ExportThroughDialog(ExportFormat::Disavow, disavow);
    Answer(Box("消息框_拒绝文件超限"), "改写成 domain: 行");
    EXPECT_TRUE(WaitFor([&] {
        return Status().startsWith(QStringLiteral("拒绝文件未写入：写成 domain: 行后仍然超出上限"));
    })) << Status().toStdString();
    // Asked for domain lines from the start: the box only says so.
    ExportThroughDialog(ExportFormat::Disavow, disavow, true);
    QMessageBox* box = Box("消息框_拒绝文件超限");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 1);
    Answer(box, "取消");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(disavow)));
}

// The disavow file goes by the keep-list as it is when it is written (here changed by another
// program after the window started); a keep-list that cannot be read writes no file at all.
TEST_F(LinkIoTest, TheDisavowFileHonoursTheKeepListOfTheMomentOrIsNotWritten) {
    Fill({RowSpec{.url = "http://a.example/1", .checked = true},
          RowSpec{.url = "http://kept.example/2", .checked = true},
          RowSpec{.url = "https://KEPT.example:8443/x", .checked = true},
          RowSpec{.url = "http://b.example/3", .checked = true}});
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(settings.dir() + "/brevink.db");
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(KeepList(*db).Add("kept.example", KeepKind::Host));
    }
    const std::string disavow = Path("disavow.txt");
    ExportThroughDialog(ExportFormat::Disavow, disavow);
    ASSERT_TRUE(WaitFor([&] {
        return Status().contains(QStringLiteral("已跳过保留名单中的 2 条"));
    })) << Status().toStdString();
    const std::string text = ReadBack(disavow);
    EXPECT_NE(text.find("\nhttp://a.example/1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nhttp://b.example/3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("kept.example"), std::string::npos) << text;
    EXPECT_EQ(text.find("KEPT.example"), std::string::npos) << text;
    EXPECT_EQ(KeptShown(), (Ticks{0, 1, 1, 0}));  // the rows are marked by the same reading

    test::RawDb user(settings.dir() + "/brevink.db");
    ASSERT_TRUE(user.Exec("ALTER TABLE keep RENAME TO keep_aside"));
    const std::string none = Path("none.txt");
    ExportThroughDialog(ExportFormat::Disavow, none);
    const QString refused = QStringLiteral("保留名单无法读取，没有写出拒绝文件：");
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(refused); })) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("keep"))) << Status().toStdString();
    EXPECT_FALSE(std::ifstream(none).good());
}

TEST_F(LinkIoTest, AnImportedListTicksItsRowsAndSaysWhatItCouldNotRead) {
    Fill({RowSpec(Gb18030(u8"http://中文.example/页")),
          RowSpec{.url = "http://a.example/1", .checked = true}, RowSpec("http://spam.example/x"),
          RowSpec("http://www.spam.example/y"), RowSpec("http://other.example/")});
    const std::string list = Path("list.txt");
    // GB18030 without a mark, CR LF, a comment and a junk line.
    std::ofstream(list, std::ios::binary)
        << "# from elsewhere\r\n" + Gb18030(u8"http://中文.example/页") +
               "\r\nhttp://a.example/1\r\ndomain:spam.example\r\nnot a url\r\n";
    AnswerFileDialog("导入勾选列表…", "对话框_导入勾选列表", list);
    // Read on a worker: the status line says when the ticks are set.
    StatusBecomes(
        QStringLiteral("已从 list.txt 勾选 4 条外链（新勾选 3 条），3 行有匹配，1 "
                       "行无法识别（第 5 行），编码 GB18030；已勾选 4 / 5"));
    EXPECT_EQ(TicksShown(), (Ticks{1, 1, 1, 1, 0}));

    // UTF-16 with a mark; "domain:example" (a public suffix, no dot) is unreadable.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : std::u16string_view(u"domain:example\r\ndomain:other.example\r\n")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    std::ofstream(list, std::ios::binary) << utf16;
    AnswerFileDialog("导入勾选列表…", "对话框_导入勾选列表", list);
    StatusBecomes(
        QStringLiteral("已从 list.txt 勾选 1 条外链（新勾选 1 条），1 行有匹配，1 "
                       "行无法识别（第 1 行），编码 UTF-16LE；已勾选 5 / 5"));
    EXPECT_EQ(TicksShown(), (Ticks{1, 1, 1, 1, 1}));
}

TEST_F(LinkIoTest, TickSameHostTicksEveryRowOfTheSelectedHosts) {
    Fill({RowSpec("http://a.example/1"), RowSpec("http://b.example/1"),
          RowSpec("https://A.example:8443/2"), RowSpec("http://c.example/"),
          RowSpec("b.example/3")});
    Select({0, 1});
    Trigger("勾选同域名的外链");
    EXPECT_EQ(TicksShown(), (Ticks{1, 1, 1, 0, 1}));
    EXPECT_EQ(Status(), QStringLiteral("已勾选同域名的外链 4 条；已勾选 4 / 5"));
}

// A row whose URL the parser refuses stays in the list but has no host: 勾选同域名 and
// 加入保留名单 say so and match nothing by it; the disavow file counts it and leaves it out.
TEST_F(LinkIoTest, RowsWithoutAHostAreReportedNotMatched) {
    Fill({RowSpec{.url = "http://a..example/1", .checked = true}, RowSpec("http://a.example/1"),
          RowSpec{.url = "http://kept.example\\@a.example/", .checked = true}});
    Select({0, 1});
    Trigger("勾选同域名的外链");
    EXPECT_EQ(TicksShown(), (Ticks{1, 1, 1}));
    EXPECT_EQ(Status(), QStringLiteral("已勾选同域名的外链 1 条，1 条所选外链的地址无法解析，"
                                       "未按域名处理；已勾选 3 / 3"));

    Select({0, 2});
    Trigger("加入保留名单");
    EXPECT_EQ(Status(), QStringLiteral("2 条所选外链的地址无法解析，未按域名处理"));
    EXPECT_EQ(KeptShown(), (Ticks{0, 0, 0}));

    const std::string disavow = Path("disavow.txt");
    ExportThroughDialog(ExportFormat::Disavow, disavow);
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已导出拒绝文件到 ")); }))
        << Status().toStdString();
    EXPECT_NE(ReadBack(disavow).find("2 whose address could not be parsed\n"), std::string::npos);
    EXPECT_EQ(ReadBack(disavow).find("a..example"), std::string::npos);
    EXPECT_TRUE(
        Status().contains(QStringLiteral("：1 条外链，0 个 domain: 行，2 条地址无法解析未写入")))
        << Status().toStdString();
}

TEST_F(LinkIoTest, KeptHostsShowGreenAreStoredAndComeAndGoThroughFiles) {
    Fill({RowSpec("http://a.example/1"), RowSpec("http://b.example/1"),
          RowSpec("http://a.example/2")});
    EXPECT_EQ(KeptShown(), (Ticks{0, 0, 0}));
    Select({0});
    Trigger("加入保留名单");
    StatusBecomes(QStringLiteral("已将 1 个域名加入保留名单，共 2 条外链在保留名单中"));
    EXPECT_EQ(KeptShown(), (Ticks{1, 0, 1}));
    const std::string db = settings.dir() + "/brevink.db";
    EXPECT_EQ(test::RawDb(db).Column("SELECT host FROM keep"), "a.example");

    // Rows that arrive later are marked as they are shown.
    test::AddRows(links(), {RowSpec("http://A.EXAMPLE/3"), RowSpec("http://c.example/")});
    model->FlushToView();
    model->FlushToView();
    EXPECT_EQ(KeptShown(), (Ticks{1, 0, 1, 1, 0}));

    const std::string exported = Path("kept.txt");
    AnswerFileDialog("导出保留名单…", "对话框_导出保留名单", exported);
    StatusBecomes(QStringLiteral("已导出保留名单 1 个域名到 ") + QString::fromStdString(exported));
    EXPECT_EQ(ReadBack(exported), "a.example\n");

    const std::string imported = Path("import.txt");
    std::ofstream(imported, std::ios::binary)
        << "\xEF\xBB\xBF"
           "c.example\r\nhttp://b.example/x\r\nnot a host\r\n";
    AnswerFileDialog("导入保留名单…", "对话框_导入保留名单", imported);
    StatusBecomes(QStringLiteral(
        "已从 import.txt 导入保留名单 2 个域名，1 行无法识别（第 3 行），编码 UTF-8"));
    EXPECT_EQ(KeptShown(), (Ticks{1, 1, 1, 1, 1}));
    EXPECT_EQ(test::RawDb(db).Column("SELECT host FROM keep ORDER BY host"),
              "a.example|b.example|c.example");

    Select({0, 1});
    Trigger("移出保留名单");
    StatusBecomes(QStringLiteral("已将 2 个域名移出保留名单，还有 1 条外链在保留名单中"));
    EXPECT_EQ(KeptShown(), (Ticks{0, 0, 0, 0, 1}));
    EXPECT_EQ(test::RawDb(db).Column("SELECT host FROM keep"), "c.example");

    // A window opened later (made before the last one goes) shows the stored list at once,
    // and hears of rows that arrive after it.
    window->StopRuns();
    window = std::make_unique<MainWindow>(globals);
    model = &window->linkModel();
    EXPECT_TRUE(WaitFor([&] { return KeptShown() == Ticks{0, 0, 0, 0, 1}; }));
    test::AddRows(links(), {RowSpec("http://c.example/2")});
    EXPECT_TRUE(WaitFor([this] { return model->rowCount() == 6; }));
    EXPECT_EQ(KeptShown(), (Ticks{0, 0, 0, 0, 1, 1}));
}

TEST_F(LinkIoTest, TheCountFollowsEveryChangeOfTicks) {
    Fill({RowSpec("a.example"), RowSpec("b.example"), RowSpec("c.example")});
    Trigger("全部勾选");
    StatusBecomes(QStringLiteral("已勾选 3 / 3"));
    Select({1});
    Trigger("反选选中");
    StatusBecomes(QStringLiteral("已勾选 2 / 3"));
    model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);  // as a click does
    StatusBecomes(QStringLiteral("已勾选 1 / 3"));
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Space);
    StatusBecomes(QStringLiteral("已勾选 2 / 3"));
}

// The file manager's convention: a selection with any row unticked is ticked whole, one that
// is all ticked is cleared whole; the count line follows.
TEST_F(LinkIoTest, SpaceTicksAMixedSelectionWholeAsOneChangeAndClearsAFullOne) {
    Fill({RowSpec{.url = "a.example", .checked = true}, RowSpec("b.example"), RowSpec("c.example"),
          RowSpec("d.example")});
    List()->setFocus();
    Select({0, 2});
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(TicksShown(), (Ticks{1, 0, 1, 0})) << "mixed: both ticked";
    EXPECT_EQ(changed.count(), 1);
    StatusBecomes(QStringLiteral("已勾选 2 / 4"));
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(TicksShown(), (Ticks{0, 0, 0, 0})) << "all ticked: both cleared";
    StatusBecomes(QStringLiteral("已勾选 0 / 4"));
    Select({1, 2});
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(TicksShown(), (Ticks{0, 1, 1, 0})) << "none ticked: both ticked";

    // No selection: the current row.
    List()->selectionModel()->setCurrentIndex(model->index(3, 0), QItemSelectionModel::Clear);
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(TicksShown(), (Ticks{0, 1, 1, 1}));
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(TicksShown(), (Ticks{0, 1, 1, 0}));
}

TEST_F(LinkIoTest, CtrlASelectsAllRowsAndCtrlCCopiesThemAsTabSeparatedColumns) {
    Fill({RowSpec("http://a.example/", Gb18030(u8"锚\t文本"), Gb18030(u8"标题"), 3),
          RowSpec{.url = "b.example", .rank = kRankEmpty}, RowSpec("c.example", "x", "y", 0)});
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model->SelectedRows(), (std::vector<size_t>{0, 1, 2}));
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("已复制 3 行"); }));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("1\thttp://a.example/\t锚 文本\t标题\t3\t\n2\tb.example\t\t\t\t\n"
                             "3\tc.example\tx\ty\t0\t\n"));

    Select({2});
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("已复制 1 行"); }));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3\tc.example\tx\ty\t0\t\n"));
}

// Counts the turns of the UI thread's event loop (a 0 ms timer) until `over` holds: the window
// is live while a job runs when the count grows during it.
class UiTurns {
  public:
    explicit UiTurns(std::function<bool()> over) : over_(std::move(over)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            done_ = done_ || over_();
            turns_ += done_ ? 0 : 1;
        });
        timer_.start(0);
    }
    int Turns() const { return turns_; }

  private:
    std::function<bool()> over_;
    QTimer timer_;
    bool done_ = false;
    int turns_ = 0;
};

std::vector<RowSpec> ManyRows(int count) {
    std::vector<RowSpec> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(
            {.url = "http://h" + std::to_string(i % 997) + ".example/page/" + std::to_string(i),
             .anchor = Gb18030(u8"锚文本 ") + std::to_string(i),
             .title = i % 2 ? "title " + std::to_string(i) : "",
             .rank = i % 10,
             .checked = i % 4 == 0});
    }
    return rows;
}

// The list's text as Ctrl+C has always made it, from the model's own cells.
QString CellsAsTabText(LinkModel* model, int rows) {
    QString text;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kLinkColumns; ++column) {
            text += model->data(model->index(row, column), Qt::DisplayRole).toString();
            text += column + 1 < kLinkColumns ? QChar('\t') : QChar('\n');
        }
    }
    return text;
}

// An export and a copy of many rows run on a worker: the UI thread keeps turning while they
// run, a second command of the same kind meanwhile is refused (the first runs until its
// result is handed back on the UI thread, so the second command here always finds it), and
// the results are those of the rows as they stood at the command.
TEST_F(LinkIoTest, ExportAndCopyRunOffTheUiThreadAndASecondOneIsRefused) {
    const int rows = 60000;  // several slices
    Fill(ManyRows(rows));
    const std::string csv = Path("many.csv");
    const std::string expected = ExportCsv(links());
    {
        UiTurns turns([&] { return Status().startsWith(QStringLiteral("已导出")); });
        ExportThroughDialog(ExportFormat::Csv, csv);
        Trigger("导出…");
        EXPECT_EQ(Status(), QStringLiteral("上一次导出还没有完成，请稍候"));
        for (ExportDialog* dialog : window->findChildren<ExportDialog*>()) {
            EXPECT_FALSE(dialog->isVisible());
        }
        // Rows that arrive after the command are not in the file.
        Fill({RowSpec("http://late.example/")});
        StatusBecomes(
            QStringLiteral("已导出 %1 行到 %2").arg(rows).arg(QString::fromStdString(csv)));
        EXPECT_GT(turns.Turns(), 2);
    }
    EXPECT_EQ(ReadBack(csv), expected);

    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    UiTurns turns([&] { return Status().startsWith(QStringLiteral("已复制")); });
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Status(), QStringLiteral("上一次复制还没有完成，请稍候"));
    StatusBecomes(QStringLiteral("已复制 %1 行").arg(rows + 1));
    EXPECT_GT(turns.Turns(), 2);
    EXPECT_EQ(QApplication::clipboard()->text(), CellsAsTabText(model, rows + 1));
}

// A list read from a named pipe: the worker waits for its writer while the window goes on, a
// second import meanwhile is refused, and the ticks come once the list has been read.
TEST_F(LinkIoTest, AnImportWaitsOnAWorkerAndASecondOneIsRefused) {
    Fill({RowSpec("http://a.example/1"), RowSpec("http://b.example/2")});
    const std::string pipe = Path("list.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int writer = -1;
    // However the test ends, the reader gets its end of file (else the worker waits forever).
    struct Release {
        const std::string& pipe;
        int& writer;
        ~Release() {
            if (writer < 0) {
                writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            }
            ::close(writer);
        }
    } release{pipe, writer};

    UiTurns turns([&] { return Status().startsWith(QStringLiteral("已从")); });
    AnswerFileDialog("导入勾选列表…", "对话框_导入勾选列表", pipe);
    // The worker has the pipe open (it waits in open or read) when a writer can open it.
    ASSERT_TRUE(WaitFor([&] {
        writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }));
    ASSERT_TRUE(WaitFor([&] { return turns.Turns() > 10; }));
    AnswerFileDialog("导入勾选列表…", "对话框_导入勾选列表", pipe);
    EXPECT_EQ(Status(), QStringLiteral("正在导入勾选列表，请稍候"));

    const std::string list = "http://b.example/2\n";
    ASSERT_EQ(::write(writer, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    ::close(writer);
    writer = -1;
    release.writer = writer;
    StatusBecomes(
        QStringLiteral("已从 list.fifo 勾选 1 条外链（新勾选 1 条），1 行有匹配，0 "
                       "行无法识别，编码 UTF-8；已勾选 1 / 2"));
    EXPECT_EQ(TicksShown(), (Ticks{0, 1}));
}

// The window closed while an export of many rows is being made: the program stops its runs as it
// ends, and the file is the old one or the whole new one, with no temporary file left beside it.
TEST_F(LinkIoTest, AClosedWindowLeavesTheOldFileOrTheWholeNewOne) {
    Fill(ManyRows(100000));
    const std::string csv = Path("kept.csv");
    std::ofstream(csv, std::ios::binary) << "the user's own";
    const std::string whole = ExportCsv(links());
    ExportThroughDialog(ExportFormat::Csv, csv);
    Answer(Box("消息框_替换文件"), "替换");
    window->close();
    window->StopRuns();
    const std::string after = ReadBack(csv);
    EXPECT_TRUE(after == "the user's own" || after == whole) << after.size();
    const QStringList left =
        QDir(QString::fromStdString(settings.dir()))
            .entryList({QStringLiteral(".kept.csv.*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
}

// The sorted column shows the arrow of its direction; a click on ID brings the arrival order
// back and takes the arrow away.
TEST_F(LinkIoTest, TheSortedColumnShowsTheArrowOfItsDirectionAndIdRestoresTheArrivalOrder) {
    Fill({RowSpec("aaa"), RowSpec("b"), RowSpec("cc")});
    auto urls = [this] {
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown << model->data(model->index(row, 1), Qt::DisplayRole).toString();
        }
        return shown.join(' ');
    };
    QHeaderView* header = List()->header();
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    };
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    click(1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(urls(), QStringLiteral("aaa cc b"));
    click(0);
    EXPECT_EQ(urls(), QStringLiteral("aaa b cc")) << "the order the rows arrived in";
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    click(0);
    EXPECT_EQ(urls(), QStringLiteral("aaa b cc"));
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    click(4);
    EXPECT_EQ(header->sortIndicatorSection(), 4);

    globals.table.RanksDone = false;  // a refused sort leaves the arrow too
    click(2);
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    for (QWidget* box : QApplication::topLevelWidgets()) {
        if (box->isVisible() && box != window.get()) {
            box->close();
        }
    }
    globals.table.RanksDone = true;

    Trigger("高级过滤");
    auto* filter = window->findChild<FilterWindow*>();
    ASSERT_NE(filter, nullptr);
    Control<QLineEdit>(filter, "编辑框_外链URL")->setText(QStringLiteral("b"));
    Control<QRadioButton>(filter, "单选框_外链URL")->setChecked(true);
    Control<QPushButton>(filter, "按钮1")->click();
    EXPECT_EQ(header->sortIndicatorSection(), -1);  // a filtered order is sorted by no column
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
