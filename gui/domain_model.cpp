/*
 * Backs the domain table: it holds the domain summary, a Unicode form for each xn-- name and the
 * first-seen times, and maps view rows to domains through shown_, a list of indexes into the
 * summary. Each setter calls Reshow, which filters by the narrowing text and then sorts, all
 * inside one model reset. sort() only reorders, and it moves the persistent indexes in a layout
 * change so the selection survives. data() reads each row's domain through At(), so a row number
 * must be below shown_.size().
 */
#include "gui/domain_model.h"

#include <QUrl>
#include <algorithm>
#include <array>

#include "gui/disavow_history_window.h"
#include "gui/qt_text.h"

namespace brevink {

namespace {

constexpr std::array<const char*, kDomainColumns> kCaptions = {
    "域名", "外链数", "主机数", "已勾选", "保留", "最高风险", "首次发现", "示例锚文本"};

// Empty when no link is kept, 是 when all are (kept 5 of 5 links), 部分 otherwise (kept 2 of 5).
QString KeptText(const DomainSummary& domain) {
    if (domain.kept == 0) {
        return {};
    }
    return domain.kept == domain.links ? QStringLiteral("是") : QStringLiteral("部分");
}

}  // namespace

// unicodeNames_ gets the same length as the domains, so index i means the same domain in both
// vectors; Narrow and data rely on that.
void DomainModel::SetSummary(DomainSummaries summary) {
    summary_ = std::move(summary);
    unicodeNames_.assign(summary_.domains.size(), QString());
    for (size_t i = 0; i < summary_.domains.size(); ++i) {
        const std::string& name = summary_.domains[i].name;
        // Only a name with an ACE label, at its start or after a dot, gets a decoded form. It is
        // lower-cased so it can be compared with the lower-cased narrowing text.
        if (name.starts_with("xn--") || name.find(".xn--") != std::string::npos) {
            unicodeNames_[i] = QUrl::fromAce(QByteArray::fromStdString(name)).toLower();
        }
    }
    Reshow();
}

void DomainModel::SetFirstSeen(std::unordered_map<std::string, std::string> firstSeen) {
    firstSeen_ = std::move(firstSeen);
    Reshow();
}

void DomainModel::SetNarrowing(const QString& text) {
    narrowing_ = text.trimmed().toLower();
    Reshow();
}

// The reset surrounds both steps, so attached views drop their rows and indexes before shown_
// changes; DomainWindow reselects by name afterwards.
void DomainModel::Reshow() {
    beginResetModel();
    Narrow();
    Order();
    endResetModel();
}

// An empty filter keeps every domain. Otherwise the filter is converted once and searched for in
// the stored name. A non-ASCII label can be found by its Unicode text only through unicodeNames_.
void DomainModel::Narrow() {
    shown_.clear();
    const std::string ascii = narrowing_.toStdString();
    for (size_t i = 0; i < summary_.domains.size(); ++i) {
        const bool matches = narrowing_.isEmpty() ||
                             summary_.domains[i].name.find(ascii) != std::string::npos ||
                             (!unicodeNames_[i].isEmpty() && unicodeNames_[i].contains(narrowing_));
        if (matches) {
            shown_.push_back(static_cast<uint32_t>(i));
        }
    }
}

void DomainModel::Order() {
    const auto& domains = summary_.domains;
    // Each domain's key once, then the shown ones sorted by it (ties by name, A to Z: a total
    // order).
    auto byKey = [&](auto key) {
        using Key = decltype(key(domains[0]));
        // keys is indexed by position in summary_.domains, not by display row, so the comparator
        // can look up the indexes held in shown_ directly.
        std::vector<Key> keys;
        keys.reserve(domains.size());
        for (const DomainSummary& domain : domains) {
            keys.push_back(key(domain));
        }
        const bool ascending = sortOrder_ == Qt::AscendingOrder;
        std::sort(shown_.begin(), shown_.end(), [&](uint32_t a, uint32_t b) {
            if (keys[a] != keys[b]) {
                // Descending swaps the operands instead of negating the test, so the comparison
                // stays a strict weak order. The name tie-break is A to Z in both directions: with
                // 7 links each, a.com comes before b.com either way.
                return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
            }
            return domains[a].name < domains[b].name;
        });
    };
    if (!domains.empty()) {
        switch (sortColumn_) {
            case kDomainNameColumn:
                // The string_view keys point into the summary's own strings, so no names are
                // copied.
                byKey([](const DomainSummary& d) { return std::string_view(d.name); });
                break;
            case kDomainLinksColumn:
                byKey([](const DomainSummary& d) { return d.links; });
                break;
            case kDomainHostsColumn:
                byKey([](const DomainSummary& d) { return d.hosts; });
                break;
            case kDomainTickedColumn:
                byKey([](const DomainSummary& d) { return d.ticked; });
                break;
            case kDomainKeptColumn:
                byKey([](const DomainSummary& d) {
                    // Ranks none, partial and all kept as 0, 1 and 2, which matches KeptText's
                    // three texts.
                    return d.kept == 0 ? 0 : d.kept < d.links ? 1 : 2;
                });
                break;
            case kDomainRiskColumn:
                byKey([](const DomainSummary& d) { return d.maxRisk; });
                break;
            case kDomainFirstColumn:
                // A domain with no first-seen entry gets an empty key, which sorts before every
                // time in ascending order.
                byKey([this](const DomainSummary& d) {
                    const auto found = firstSeen_.find(d.name);
                    return found == firstSeen_.end() ? std::string_view()
                                                     : std::string_view(found->second);
                });
                break;
            case kDomainAnchorColumn:
                byKey([](const DomainSummary& d) { return std::string_view(d.anchor); });
                break;
            default:
                break;
        }
    }
}

void DomainModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kDomainColumns) {
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    // A layout change, not a reset: the selection and the current row follow their domains.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is turned into the domain it shows, so after Order it can be pointed
    // at that domain's new row.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> domainOf;
    domainOf.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before) {
        domainOf.push_back(shown_[static_cast<size_t>(index.row())]);
    }
    Order();
    // rowOf maps a domain to its display row. Narrowed-out domains get -1, but sorting keeps the
    // narrowing, so every domain in before is still shown.
    std::vector<int> rowOf(summary_.domains.size(), -1);
    for (size_t row = 0; row < shown_.size(); ++row) {
        rowOf[shown_[row]] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        after.push_back(index(rowOf[domainOf[static_cast<size_t>(i)]], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DomainModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int DomainModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kDomainColumns;
}

QString DomainModel::FirstSeenText(const DomainSummary& domain) const {
    const auto found = firstSeen_.find(domain.name);
    return found == firstSeen_.end() ? QString() : JournalTimeText(found->second);
}

QVariant DomainModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DomainSummary& domain = At(index.row());
    if (role == Qt::TextAlignmentRole) {
        // Links, hosts and ticked are right-aligned; this relies on the three being next to each
        // other in DomainColumn.
        const bool number =
            index.column() >= kDomainLinksColumn && index.column() <= kDomainTickedColumn;
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    // Only the name cell gets a special tooltip: its Unicode form, or none. Other cells fall
    // through and reuse their display text.
    if (role == Qt::ToolTipRole && index.column() == kDomainNameColumn) {
        const QString unicode = unicodeNames_[shown_[static_cast<size_t>(index.row())]];
        return unicode.isEmpty() ? QVariant() : QVariant(unicode);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
        case kDomainNameColumn:
            return QString::fromStdString(domain.name);
        case kDomainLinksColumn:
            return domain.links;
        case kDomainHostsColumn:
            return domain.hosts;
        case kDomainTickedColumn:
            // For example, 3 ticked of 12 links shows as 3 / 12. Sorting this column uses the
            // ticked count alone.
            return QStringLiteral("%1 / %2").arg(domain.ticked).arg(domain.links);
        case kDomainKeptColumn:
            return KeptText(domain);
        case kDomainRiskColumn:
            return domain.maxRisk < 0 ? QString() : QString::number(domain.maxRisk);
        case kDomainFirstColumn:
            return FirstSeenText(domain);
        case kDomainAnchorColumn:
            return toQt(domain.anchor);
        default:
            return {};
    }
}

// Anything other than an in-range horizontal display caption goes to the base class.
QVariant DomainModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kDomainColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromUtf8(kCaptions[static_cast<size_t>(section)]);
}

}  // namespace brevink
