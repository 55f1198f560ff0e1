#pragma once
// The rows of the 外链域名 window: one per registrable domain, over a compact vector of domain
// summaries, shown through a display order that the header-click sort and the narrowing text box
// compute (both on the UI thread: a few tens of thousands of domains at most).
#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "table/domain_summary.h"

namespace brevink {

enum DomainColumn {
    kDomainNameColumn,    // 域名
    kDomainLinksColumn,   // 外链数
    kDomainHostsColumn,   // 主机数
    kDomainTickedColumn,  // 已勾选: "n / links"
    kDomainKeptColumn,    // 保留
    kDomainRiskColumn,    // 最高风险
    kDomainFirstColumn,   // 首次发现
    kDomainAnchorColumn,  // 示例锚文本
    kDomainColumns
};

class DomainModel final : public QAbstractTableModel {
  public:
    explicit DomainModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // New figures (a fresh summary of the table); the sort, the narrowing text and the first
    // seen times stay.
    void SetSummary(DomainSummaries summary);
    // Registrable domain -> first seen (ISO 8601 UTC).
    void SetFirstSeen(std::unordered_map<std::string, std::string> firstSeen);
    // Shows only the domains whose name contains `text` (case folded; an internationalised name
    // matches in its xn-- form and in its Unicode form); empty: every domain.
    void SetNarrowing(const QString& text);

    uint64_t generation() const { return summary_.generation; }
    size_t DomainsTotal() const { return summary_.domains.size(); }
    const DomainSummary& At(int row) const {
        return summary_.domains[shown_[static_cast<size_t>(row)]];
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

  private:
    QString FirstSeenText(const DomainSummary& domain) const;
    void Reshow();  // narrows and sorts again, in a reset
    void Narrow();  // shown_: the domains the narrowing text matches
    void Order();   // shown_ in the sort's order

    DomainSummaries summary_;
    std::unordered_map<std::string, std::string> firstSeen_;
    QString narrowing_;                  // lower case
    std::vector<QString> unicodeNames_;  // of the domains with an xn-- label, else empty
    std::vector<uint32_t> shown_;        // indexes into summary_.domains, in display order
    int sortColumn_ = kDomainLinksColumn;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace brevink
