// The 外链域名 window against the sandbox: the links of a query added up by registrable domain
// (several hosts per domain, a multi-label suffix, an IP host, a URL without a host), ticks set
// here and in the link list being the same ticks, keep-list entries for whole domains, the
// narrowing box and the sort.
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <fstream>
#include <map>
#include <ostream>

#include "gui/domain_window.h"
#include "gui/main_window_fixture.h"
#include "support/journal_folder.h"

namespace brevink {
namespace {

using test::WaitFor;

// The main site's links: "url<TAB>anchor" lines ({port} is the sandbox's page port).
const char* const kLinks[] = {
    "http://a.farm.example.com/1\tfarm one",   "http://b.farm.example.com/2\t",
    "http://c.farm.example.com/3\tfarm three", "http://WWW.Farm.Example.COM./4\tfarm four",
    "http://a.farm.example.com/5\tfarm five",  "http://x.shop.com.cn/1\tshop",
    "https://y.shop.com.cn:8443/2\tshop two",  "http://127.0.1.5:{port}/p\tip",
    "http://a.b.blog.blogspot.com/x\tblog",    "http://[bad/\tno host",
};

struct DomainRowText {
    std::string links;
    std::string hosts;
    std::string ticked;
    std::string kept;
    friend bool operator==(const DomainRowText&, const DomainRowText&) = default;
    friend std::ostream& operator<<(std::ostream& out, const DomainRowText& row) {
        return out << row.links << "," << row.hosts << "," << row.ticked << "," << row.kept;
    }
};

class DomainWindowTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        const std::string data = Path("links.txt");
        std::ofstream out(data, std::ios::binary | std::ios::trunc);
        out << "site " << test::kSite << "\n";
        for (const char* line : kLinks) {
            out << line << "\n";
        }
        out.close();
        test::SandboxOptions options;
        options.dataFile = data;
        StartSandbox(options);
        // No lookups: the linking hosts are names, not loopback addresses.
        test::Control<QCheckBox>(window.get(), "选择框_查标题")->setChecked(false);
        test::Control<QCheckBox>(window.get(), "选择框_查权重")->setChecked(false);
        Start()->click();
        ASSERT_TRUE(WaitFor([&] {
            return Start()->isEnabled() && model->rowCount() == static_cast<int>(std::size(kLinks));
        }));
        Trigger("外链域名…");
        domains = window->findChild<DomainWindow*>(QStringLiteral("窗口_外链域名"));
        ASSERT_NE(domains, nullptr);
        ASSERT_TRUE(domains->isVisible());
        ASSERT_TRUE(WaitFor([&] { return domains->model().rowCount() == 4; }));
    }

    // Every domain row as the window shows it, by name.
    std::map<std::string, DomainRowText> Shown() {
        std::map<std::string, DomainRowText> rows;
        const DomainModel& shown = domains->model();
        auto text = [&](int row, int column) {
            return shown.data(shown.index(row, column), Qt::DisplayRole).toString().toStdString();
        };
        for (int row = 0; row < shown.rowCount(); ++row) {
            rows[text(row, kDomainNameColumn)] = {
                text(row, kDomainLinksColumn), text(row, kDomainHostsColumn),
                text(row, kDomainTickedColumn), text(row, kDomainKeptColumn)};
        }
        return rows;
    }
    std::string TickedOf(const std::string& domain) { return Shown()[domain].ticked; }
    std::string KeptOf(const std::string& domain) { return Shown()[domain].kept; }

    void SelectDomains(const std::vector<std::string>& names) {
        QItemSelectionModel* selection = domains->view()->selectionModel();
        selection->clearSelection();
        for (int row = 0; row < domains->model().rowCount(); ++row) {
            if (std::find(names.begin(), names.end(), domains->model().At(row).name) !=
                names.end()) {
                selection->select(domains->model().index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    DomainWindow* domains = nullptr;
};

TEST_F(DomainWindowTest, CountsLinksAndHostsPerRegistrableDomain) {
    EXPECT_EQ(Shown(), (std::map<std::string, DomainRowText>{
                           {"example.com", {"5", "4", "0 / 5", ""}},
                           {"shop.com.cn", {"2", "2", "0 / 2", ""}},
                           {"127.0.1.5", {"1", "1", "0 / 1", ""}},
                           {"blog.blogspot.com", {"1", "1", "0 / 1", ""}},
                       }));
    // The first non-empty anchor is the example.
    const DomainModel& shown = domains->model();
    for (int row = 0; row < shown.rowCount(); ++row) {
        if (shown.At(row).name == "example.com") {
            EXPECT_EQ(shown.data(shown.index(row, kDomainAnchorColumn), Qt::DisplayRole),
                      QStringLiteral("farm one"));
        }
    }
}

TEST_F(DomainWindowTest, TicksHereAndInTheLinkListAreTheSameTicks) {
    SelectDomains({"example.com", "127.0.1.5"});
    domains->tick->trigger();
    ASSERT_TRUE(WaitFor([&] { return TickedOf("example.com") == "5 / 5"; }));
    EXPECT_EQ(TickedOf("127.0.1.5"), "1 / 1");
    EXPECT_EQ(TickedOf("shop.com.cn"), "0 / 2");
    // The link list shows the same ticks: rows 1-5 and 8.
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0}));
    // The selection stayed through the new count.
    EXPECT_EQ(domains->SelectedNames().size(), 2u);

    // A tick taken off in the link list shows here.
    Select({3});
    Trigger("反选选中");
    ASSERT_TRUE(WaitFor([&] { return TickedOf("example.com") == "4 / 5"; }));

    SelectDomains({"example.com"});
    domains->untick->trigger();
    ASSERT_TRUE(WaitFor([&] { return TickedOf("example.com") == "0 / 5"; }));
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(DomainWindowTest, KeepsAndReleasesWholeDomains) {
    // A host of the domain kept before: taking the domain off takes it off too.
    Select({0});
    Trigger("加入保留名单");
    ASSERT_TRUE(WaitFor([&] { return KeptOf("example.com") == "部分"; }));

    SelectDomains({"example.com", "shop.com.cn"});
    domains->keep->trigger();
    ASSERT_TRUE(WaitFor([&] { return KeptOf("shop.com.cn") == "是"; }));
    ASSERT_TRUE(WaitFor([&] { return KeptOf("example.com") == "是"; }));
    EXPECT_EQ(KeptOf("127.0.1.5"), "");
    test::RawDb db(Path("brevink.db"));
    EXPECT_EQ(db.Column("SELECT kind || ':' || host FROM keep ORDER BY kind, host"),
              "domain:example.com|domain:shop.com.cn|host:a.farm.example.com");

    SelectDomains({"example.com"});
    domains->unkeep->trigger();
    ASSERT_TRUE(WaitFor([&] { return KeptOf("example.com").empty(); }));
    EXPECT_EQ(KeptOf("shop.com.cn"), "是");
    EXPECT_EQ(db.Column("SELECT kind || ':' || host FROM keep ORDER BY kind, host"),
              "domain:shop.com.cn");
}

TEST_F(DomainWindowTest, NarrowsAsYouTypeAndSortsByEveryColumn) {
    QTest::keyClicks(domains->narrowBox(), "SHOP");
    ASSERT_EQ(domains->model().rowCount(), 1);
    EXPECT_EQ(domains->model().At(0).name, "shop.com.cn");
    domains->narrowBox()->clear();
    ASSERT_EQ(domains->model().rowCount(), 4);

    auto names = [&] {
        std::vector<std::string> order;
        for (int row = 0; row < domains->model().rowCount(); ++row) {
            order.push_back(domains->model().At(row).name);
        }
        return order;
    };
    // The selection follows its domain through narrowing and sorting.
    SelectDomains({"shop.com.cn"});
    QTest::keyClicks(domains->narrowBox(), "s");
    domains->view()->sortByColumn(kDomainNameColumn, Qt::AscendingOrder);
    domains->narrowBox()->clear();
    EXPECT_EQ(names(), (std::vector<std::string>{"127.0.1.5", "blog.blogspot.com", "example.com",
                                                 "shop.com.cn"}));
    EXPECT_EQ(domains->SelectedNames(), std::vector<std::string>{"shop.com.cn"});
    // Counts sort as numbers, ties by name.
    domains->view()->sortByColumn(kDomainHostsColumn, Qt::DescendingOrder);
    EXPECT_EQ(names(), (std::vector<std::string>{"example.com", "shop.com.cn", "127.0.1.5",
                                                 "blog.blogspot.com"}));
    EXPECT_EQ(domains->SelectedNames(), std::vector<std::string>{"shop.com.cn"});
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
