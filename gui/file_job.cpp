/*
 * Runs a job's work on a jthread at lowered priority while an optional UI-thread timer polls its
 * atomic Progress. The work's Finish is then queued back to the job, where running_ clears, the
 * timer stops, Finish runs and the job deletes itself later. The destructor requests a stop and
 * joins, so deleting a job (as JobSlot::Stop does through its QPointer) drops a Finish that is
 * still queued. JobSlot::Start refuses while Busy finds a running job.
 */
#include "gui/file_job.h"

#include <QLabel>
#include <QTimer>
#include <utility>

#include "runs/thread_priority.h"

namespace brevink {

FileJob* FileJob::Start(QObject* parent, Work work, Show show) {
    auto* job = new FileJob(parent);
    job->show_ = std::move(show);
    if (job->show_) {
        job->timer_ = new QTimer(job);
        connect(job->timer_, &QTimer::timeout, job, [job] { job->ShowProgress(); });
        job->timer_->start(kJobProgressMs);
    }
    // The lambda holds the raw job pointer; this is sound because the destructor joins this thread
    // before any member the work uses is destroyed.
    job->thread_ = std::jthread([job, work = std::move(work)](std::stop_token stop) {
        LowerThisThreadsPriority();  // the window goes first
        Finish finish = work(stop, job->progress_);
        QMetaObject::invokeMethod(
            job,
            [job, finish = std::move(finish)] {
                job->running_ = false;
                if (job->timer_ != nullptr) {
                    job->timer_->stop();
                }
                if (finish) {
                    finish();
                }
                job->deleteLater();
            },
            Qt::QueuedConnection);
    });
    return job;
}

FileJob::~FileJob() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FileJob::ShowProgress() {
    const size_t done = progress_.done.load();
    const size_t total = progress_.total.load();
    const int step = progress_.step.load();
    // Skips Show when nothing changed since the last tick, so a stalled job does not repaint every
    // 100 ms.
    if (done == shownDone_ && total == shownTotal_ && step == shownStep_) {
        return;
    }
    shownDone_ = done;
    shownTotal_ = total;
    shownStep_ = step;
    show_(progress_);
}

bool JobSlot::Busy() const {
    if (Running()) {
        status_->setText(busy_);
    }
    return Running();
}

bool JobSlot::Start(QObject* parent, FileJob::Work work, FileJob::Show show) {
    if (Busy()) {
        return false;
    }
    job_ = FileJob::Start(parent, std::move(work), std::move(show));
    return true;
}

SliceDone CountRowsInto(std::stop_token stop, FileJob::Progress& progress) {
    return [stop, &progress](size_t rows) {
        progress.done = rows;
        // Returning false ends the reading once a stop has been requested.
        return !stop.stop_requested();
    };
}

void JobSlot::Stop() {
    delete job_.data();
}

}  // namespace brevink
