#pragma once
// Rows already submitted to the disavow: the table's URLs looked up in the journal on a thread
// of its own, the marks (kMarkSubmitted) and the tooltips "已于 <date> 提交拒绝" applied on the
// UI thread in one pass, and the untick of the marked rows. The link model shows marked rows
// grey with that tooltip.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "store/database.h"
#include "table/link_state.h"

namespace brevink {

class LinkModel;
struct FoundMarks;

class SubmittedMarks final : public QObject {
  public:
    SubmittedMarks(LinkTableState& table, LinkModel* model, QObject* parent);
    ~SubmittedMarks() override;
    SubmittedMarks(const SubmittedMarks&) = delete;
    SubmittedMarks& operator=(const SubmittedMarks&) = delete;

    // Marks the rows whose URL a batch to `site` carried and the platform took (the journal
    // is asked on the database thread while the look-up's thread waits). A look-up in
    // progress is followed by one more with these arguments. The database must outlive this
    // object or the next Stop.
    void Refresh(Database& database, const std::string& site);
    // Unticks the marked rows the view shows; how many were ticked.
    size_t UntickSubmitted();
    // Joins the look-up; none starts afterwards.
    void Stop();

    // The tooltip of a marked row by its record id; empty for others.
    QString TipOf(uint32_t id) const;
    // A look-up is running (or its result has not been applied yet).
    bool Busy() const { return busy_; }

  private:
    void Start(Database& database, const std::string& site);
    void OnFound(const std::shared_ptr<FoundMarks>& found);
    void Apply(FoundMarks& found);

    LinkTableState& table_;
    QPointer<LinkModel> model_;
    std::unordered_map<uint32_t, QString> tips_;  // of the rows marked, by record id
    bool stopping_ = false;
    bool busy_ = false;
    Database* againDatabase_ = nullptr;  // a look-up asked for while one was running
    std::string againSite_;
    std::jthread thread_;
};

}  // namespace brevink
