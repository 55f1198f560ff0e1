#include "gui/file_job.h"

#include <utility>

namespace brevink {

FileJob* FileJob::Start(QObject* parent, Work work) {
    auto* job = new FileJob(parent);
    job->thread_ = std::jthread([job, work = std::move(work)](std::stop_token stop) {
        Finish finish = work(stop);
        QMetaObject::invokeMethod(
            job,
            [job, finish = std::move(finish)] {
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

}  // namespace brevink
