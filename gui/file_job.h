#pragma once
// Work on a file off the UI thread (reading an import): the work runs on a thread of its own
// with a stop token and touches no widget; the function it returns runs on the UI thread after
// it, and then the job goes. A job is a child of its parent: when the parent goes first, the
// work is asked to stop and waited for, and its result is dropped.
#include <QObject>
#include <functional>
#include <stop_token>
#include <thread>

namespace brevink {

class FileJob final : public QObject {
  public:
    using Finish = std::function<void()>;
    using Work = std::function<Finish(std::stop_token)>;

    static FileJob* Start(QObject* parent, Work work);
    ~FileJob() override;
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

  private:
    explicit FileJob(QObject* parent) : QObject(parent) {}

    std::jthread thread_;
};

}  // namespace brevink
