#pragma once
// The one owner of brevink.db: one connection (JournalDb), used on one thread of its own. The
// journal, the keep-list and every later table do their work as tasks on that thread, in the
// order they were given: the UI posts a task and hears of its end through its own callback
// (Post), a worker thread waits for its task (Run). A busy file (another program writing) is
// waited for on the database thread, never on the caller's.
// Nothing but SQLite opens or closes the file, its WAL or its shared memory: a descriptor of
// the file closed elsewhere in the process would drop SQLite's locks on it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "store/journal_db.h"

namespace brevink {

class Database final {
  public:
    // What a posted task is given: the connection, or null with the reason (GBK) when the file
    // cannot be opened; null with an empty reason when the task does not create the file and
    // it is not there yet.
    using Task = std::function<void(JournalDb* db, const std::string& why)>;

    // Starts the thread; the file is opened by the first task (and made by the first that may
    // create it).
    explicit Database(std::string path);
    ~Database();  // Stop()
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Path() const { return path_; }

    // Queues the task; false (the task dropped) once Stop has begun.
    bool Post(Task task, bool create = true);
    // Runs `work` with the connection on the database thread and waits for it. False when the
    // file cannot be opened (why says so), is not there and `create` is false (why empty), or
    // the database has stopped (why says so); `work` did not run then. Never call it from a
    // task (the thread would wait for itself).
    bool Run(const std::function<void(JournalDb&)>& work, std::string* why = nullptr,
             bool create = true);

    // The tasks already queued are done, then the thread ends and the connection closes.
    // Later posts are dropped and later runs fail. Idempotent.
    void Stop();

  private:
    struct Queued {
        Task task;
        bool create;
    };
    void Loop();
    JournalDb* Connection(bool create, std::string* why);

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    std::unique_ptr<JournalDb> db_;  // on the database thread only
    std::thread thread_;
};

}  // namespace brevink
