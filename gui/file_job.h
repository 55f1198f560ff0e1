#pragma once
// Long work off the UI thread (an export, an import, a copy of many rows): the work runs on a
// thread of its own with a stop token and touches no widget; it may count its progress, which
// a timer on the UI thread shows a few times a second while it runs; the function it returns
// runs on the UI thread after it, and then the job goes. A job is a child of its parent: when
// the parent goes first, the work is asked to stop and waited for, and its result is dropped.
//
// JobSlot holds one kind of job of a window: while one runs, a second command of the same kind
// is refused with a line on the status line.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>

#include "table/row_snapshot.h"

class QLabel;
class QTimer;

namespace brevink {

class FileJob final : public QObject {
  public:
    // Set by the work as it goes: `done` units of `total` (0: not known yet) in its `step`
    // (0 the first, for work of several steps).
    struct Progress {
        std::atomic<size_t> done{0};
        std::atomic<size_t> total{0};
        std::atomic<int> step{0};
    };
    using Finish = std::function<void()>;
    using Work = std::function<Finish(std::stop_token, Progress&)>;
    // Shows the progress; runs on the UI thread while the work goes on, when it has changed.
    using Show = std::function<void(const Progress& progress)>;

    static FileJob* Start(QObject* parent, Work work, Show show = {});
    // Asks the work to stop and waits for it; its Finish is dropped.
    ~FileJob() override;
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    // The work is still going on (its Finish has not run yet).
    bool Running() const { return running_; }

  private:
    explicit FileJob(QObject* parent) : QObject(parent) {}
    void ShowProgress();

    Progress progress_;
    Show show_;
    QTimer* timer_ = nullptr;
    size_t shownDone_ = 0;
    size_t shownTotal_ = 0;
    int shownStep_ = 0;
    bool running_ = true;
    std::jthread thread_;  // last: it goes (stopped and joined) before what the work uses
};

// One kind of job on a window.
class JobSlot final {
  public:
    // `busy` goes on `status` when a command finds a job of this kind running.
    JobSlot(QLabel* status, QString busy) : status_(status), busy_(std::move(busy)) {}

    // Starts the job unless one of this kind runs; false (and `busy` shown) when one does.
    bool Start(QObject* parent, FileJob::Work work, FileJob::Show show = {});
    bool Running() const { return job_ && job_->Running(); }
    // True (and `busy` shown) while a job of this kind runs: the command stops there.
    bool Busy() const;
    // Stops a running job and waits for its thread (a file it was writing is then whole, or
    // was never put in place); its result is dropped.
    void Stop();

  private:
    QLabel* status_;
    QString busy_;
    QPointer<FileJob> job_;
};

// For work over rows: counts them into `progress` and stops the reading when asked.
SliceDone CountRowsInto(std::stop_token stop, FileJob::Progress& progress);

// Work over fewer records than this is done at once on the UI thread: a few milliseconds, less
// than a thread and the wait for it cost.
inline constexpr size_t kRecordsAtOnce = 20000;

// How often the progress is shown while a job runs.
inline constexpr int kJobProgressMs = 100;

}  // namespace brevink
