// The filter window and the view filter on a big list (offscreen, the real main window): the
// records are matched and asked on a worker while the window stays live, the result is what the
// same command gives on a small list, a second filter while one runs is refused, a later view
// choice replaces one being made, and nothing found for a list that a new query has emptied
// meanwhile is applied.
#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "gui/file_job.h"
#include "gui/filter_window.h"
#include "gui/main_window_fixture.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

using test::Control;
using test::RowSpec;
using test::WaitFor;

// Enough rows that both commands go to a worker.
constexpr int kRows = static_cast<int>(kRecordsAtOnce) * 10;

// Every seventh row's URL has "seo/" in it; every fifth row is ticked.
RowSpec BigRow(int i) {
    return {.url = (i % 7 == 0 ? "http://seo/" : "http://r.example/") + std::to_string(i),
            .checked = i % 5 == 0};
}

class ListJobsTest : public test::MainWindowTest {
  protected:
    void FillBig() {
        std::vector<RowSpec> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            rows.push_back(BigRow(i));
        }
        Fill(rows);
    }
    // The filter window's URL row with `keyword`, and a click on its button.
    FilterWindow* FilterByUrl(const char* keyword) {
        if (filter_ == nullptr) {
            Trigger("高级过滤");
            filter_ = window->findChild<FilterWindow*>();
        }
        Control<QLineEdit>(filter_, "编辑框_外链URL")->setText(QString::fromUtf8(keyword));
        Control<QRadioButton>(filter_, "单选框_外链URL")->setChecked(true);
        Control<QPushButton>(filter_, "按钮1")->click();
        return filter_;
    }
    QString FilterResult() { return Control<QLabel>(filter_, "标签_结果")->text(); }
    // The record ids of the rows shown, top to bottom.
    std::vector<uint32_t> IdsShown() {
        return links().Read([](const LinkTable& rows) {
            std::vector<uint32_t> ids(rows.Size());
            for (size_t position = 0; position < rows.Size(); ++position) {
                ids[position] = rows.IdAt(position);
            }
            return ids;
        });
    }
    bool Checked(const char* entry) { return Control<QAction>(window.get(), entry)->isChecked(); }

    FilterWindow* filter_ = nullptr;
};

// The ids 0..kRows-1 that `keep` keeps, those that match first when `matchFirst` is given.
std::vector<uint32_t> Ids(const std::function<bool(int)>& keep,
                          const std::function<bool(int)>& matchFirst = {}) {
    std::vector<uint32_t> first;
    std::vector<uint32_t> rest;
    for (int i = 0; i < kRows; ++i) {
        if (keep(i)) {
            (matchFirst && !matchFirst(i) ? rest : first).push_back(static_cast<uint32_t>(i));
        }
    }
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

const auto kAll = [](int) { return true; };
const auto kSeo = [](int i) { return i % 7 == 0; };
const auto kTicked = [](int i) { return i % 5 == 0; };

// The commands return at once and the window goes on (a zero timer keeps ticking, the list
// scrolls and paints) until the worker's answer is put on screen; the answer is the one the
// commands give a small list at once.
TEST_F(ListJobsTest, FilterAndViewGiveTheirRowsWhileTheWindowStaysLive) {
    FillBig();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QScrollBar* scroll = List()->verticalScrollBar();
    auto scrollAndPaint = [&] {
        scroll->setValue((scroll->value() + 997) % (scroll->maximum() + 1));
        List()->viewport()->repaint();
    };

    FilterByUrl("seo/");
    EXPECT_EQ(IdsShown(), Ids(kAll)) << "matched on the UI thread";
    ticks = 0;
    ASSERT_TRUE(WaitFor([&] {
        scrollAndPaint();
        return !FilterResult().isEmpty();
    }));
    EXPECT_GT(ticks, 0);
    const size_t matched = Ids(kSeo).size();
    EXPECT_EQ(FilterResult(), QStringLiteral("%1 条符合条件，已排到最前").arg(matched));
    EXPECT_EQ(IdsShown(), Ids(kAll, kSeo));

    Trigger("只显示已勾选的外链");
    EXPECT_EQ(model->rowCount(), kRows) << "asked on the UI thread";
    EXPECT_TRUE(Status().startsWith(QStringLiteral("正在切换视图："))) << Status().toStdString();
    ticks = 0;
    ASSERT_TRUE(WaitFor([&] {
        scrollAndPaint();
        return Status().startsWith(QStringLiteral("只显示已勾选的外链；"));
    })) << Status().toStdString();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(IdsShown(), Ids(kTicked, kSeo)) << "the view keeps the filter's order";
    EXPECT_EQ(model->rowCount(), static_cast<int>(Ids(kTicked).size()));
    EXPECT_TRUE(Checked("只显示已勾选的外链"));

    // The view holds for the next order too, and every row comes back in it.
    FilterByUrl("r.example");
    ASSERT_TRUE(WaitFor([&] {
        return FilterResult() != QStringLiteral("%1 条符合条件，已排到最前").arg(matched);
    }));
    EXPECT_EQ(IdsShown(), Ids(kTicked, [](int i) { return i % 7 != 0; }));
    Trigger("显示全部外链");
    EXPECT_EQ(IdsShown(), Ids(kAll, [](int i) { return i % 7 != 0; })) << "at once";
}

TEST_F(ListJobsTest, ASecondFilterWhileOneRunsIsRefusedAndALaterViewReplacesAnEarlierOne) {
    FillBig();
    FilterByUrl("seo/");
    FilterByUrl("r.example");
    EXPECT_EQ(Status(), QStringLiteral("正在过滤，请稍候"));
    ASSERT_TRUE(WaitFor([&] { return !FilterResult().isEmpty(); }));
    EXPECT_EQ(IdsShown(), Ids(kAll, kSeo));

    Trigger("只显示已勾选的外链");
    Trigger("只显示未勾选的外链");
    ASSERT_TRUE(WaitFor([&] {
        return Status().startsWith(QStringLiteral("只显示未勾选的外链；"));
    })) << Status().toStdString();
    EXPECT_EQ(IdsShown(), Ids([](int i) { return i % 5 != 0; }, kSeo));
    EXPECT_TRUE(Checked("只显示未勾选的外链"));
}

// A new query empties the list while the worker still reads the old one: its answer is not
// applied, the status line says so, and the new rows stand in their order with every row shown.
TEST_F(ListJobsTest, ANewQueryWhileTheFilterOrAViewIsMadeGetsNoStaleOrder) {
    const struct {
        const char* name;
        std::function<void()> command;
        QString refused;
    } cases[] = {
        {.name = "filter",
         .command = [this] { FilterByUrl("seo/"); },
         .refused = QStringLiteral("过滤未完成：列表已被新的查询替换")},
        {.name = "view",
         .command = [this] { Trigger("只显示未勾选的外链"); },
         .refused = QStringLiteral("视图未切换：列表已被新的查询替换")},
    };
    for (const auto& row : cases) {
        links().Clear();
        FillBig();
        row.command();
        links().Clear();  // the next query, before the worker's answer can come
        Fill({{.url = "x.com"}, {.url = "seo/y.com", .checked = true}, {.url = "z.com"}});
        ASSERT_TRUE(WaitFor([&] { return Status() == row.refused; }))
            << row.name << ": " << Status().toStdString();
        EXPECT_EQ(IdsShown(), (std::vector<uint32_t>{0, 1, 2})) << row.name;
        EXPECT_TRUE(Checked("显示全部外链")) << row.name;
    }
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
