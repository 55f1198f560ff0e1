#pragma once
// The rows the GUI benchmarks work on, and their small timing helpers. Header-only, as every
// bench/*.cpp is a program.
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/inbound_links.h"
#include "table/link_table.h"
#include "web/codepage.h"

namespace brevink::bench {

// Windows offscreen unless QT_QPA_PLATFORM chooses a platform (before the QApplication).
inline void OffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Runs the event loop for `ms` milliseconds.
inline void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Up to `maxBytes` of letters with `word` now and then.
inline std::string RandomText(std::mt19937& random, int maxBytes, const std::string& word) {
    std::uniform_int_distribution<int> length(0, maxBytes);
    std::string text;
    const int n = length(random);
    while (static_cast<int>(text.size()) < n) {
        text += (random() % 4 == 0) ? word : std::string(1, static_cast<char>('a' + random() % 26));
    }
    return text;
}

// Rows as a query run and its lookups leave them, appended in batches as pages arrive: URLs of
// 30-120 bytes on 5,000 hosts (each ending in its row number when `numbered`, so that no two
// are the same), GBK anchors and titles (a third without), ranks -1..9, a fifth ticked. The
// same seed gives the same rows in every benchmark.
inline void FillTable(LinkTable& table, int rows, bool numbered) {
    std::mt19937 random(11);
    const std::string chinese = Gb18030(u8"外链");
    constexpr int kBatch = 10000;
    for (int first = 0; first < rows; first += kBatch) {
        std::vector<InboundLink> links;
        const int count = std::min(kBatch, rows - first);
        for (int i = 0; i < count; ++i) {
            links.push_back({"http://www" + std::to_string(random() % 5000) + ".example.com/" +
                                 RandomText(random, 90, "seo/") +
                                 (numbered ? std::to_string(first + i) : std::string()),
                             RandomText(random, 40, chinese)});
        }
        table.Append(links);
    }
    std::vector<size_t> ticked;
    for (int id = 0; id < rows; ++id) {
        const auto record = static_cast<uint32_t>(id);
        if (random() % 3 != 0) {
            table.SetTitle(record, RandomText(random, 80, chinese));
        }
        table.SetRank(record, static_cast<int>(random() % 11) - 1);
        if (random() % 5 == 0) {
            ticked.push_back(static_cast<size_t>(id));
        }
    }
    table.Tick(TickOp::Check, &ticked, table.Generation());
}

}  // namespace brevink::bench
