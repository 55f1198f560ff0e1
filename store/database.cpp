/*
 * Runs every database task on one thread started by the constructor. Post queues a task under the
 * mutex and wakes Loop, which opens the connection lazily through Connection and hands each task
 * the connection, or null with a reason. Run wraps Post with a promise so the caller blocks for
 * the outcome. Stop lets the queue drain and joins the thread.
 */
#include "store/database.h"

#include <filesystem>
#include <future>

#include "web/codepage.h"

namespace brevink {

Database::Database(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { Loop(); });
}

Database::~Database() {
    Stop();
}

bool Database::Post(Task task, bool create) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return false;
        }
        queue_.push_back({std::move(task), create});
    }
    wake_.notify_one();
    return true;
}

bool Database::Run(const std::function<void(JournalDb&)>& work, std::string* why, bool create) {
    struct Outcome {
        bool ran = false;
        std::string why;
    };
    std::promise<Outcome> done;
    std::future<Outcome> result = done.get_future();
    // The task captures work and the promise by reference. They remain valid because Run waits on
    // the future until set_value has run.
    const bool queued = Post(
        [&](JournalDb* db, const std::string& failure) {
            if (db != nullptr) {
                work(*db);
            }
            done.set_value({db != nullptr, failure});
        },
        create);
    if (!queued) {
        if (why) {
            *why = Gb18030(u8"提交记录已关闭");
        }
        return false;
    }
    Outcome outcome = result.get();
    if (!outcome.ran && why) {
        *why = std::move(outcome.why);
    }
    return outcome.ran;
}

void Database::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Database::Loop() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The loop ends only on an empty queue, so tasks queued before Stop still run.
            if (queue_.empty()) {
                break;  // stopping, and every queued task is done
            }
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string why;
        JournalDb* db = Connection(next.create, &why);
        next.task(db, why);
    }
    // The connection closes here on its own thread, before Stop's join returns.
    db_.reset();
}

// Opened at the first task that finds the file (or may make it); a failure is tried again by
// the next task (the file may have been locked by another program for a moment).
JournalDb* Database::Connection(bool create, std::string* why) {
    if (db_) {
        return db_.get();
    }
    std::error_code error;
    // The error_code overload does not throw; an error while checking the path counts as the file
    // being absent.
    if (!create && !std::filesystem::exists(path_, error)) {
        return nullptr;
    }
    db_ = JournalDb::Open(path_, why);
    return db_.get();
}

}  // namespace brevink
