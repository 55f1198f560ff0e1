#pragma once
// Work for brevink.db from the UI thread: done on the database thread, its result handed back
// on the UI thread. The UI thread never waits for the file.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "store/database.h"

namespace brevink {

// Runs `work` on the database thread with the connection (null, with the reason, when the
// file cannot be opened; null with no reason when it is not there and `create` is false), then
// `done` with its result on the UI thread, unless `context` is gone by then. Nothing is called
// once the database has stopped.
template <typename Result>
void PostToDatabase(Database& database, QObject* context, bool create,
                    std::function<Result(JournalDb* db, const std::string& why)> work,
                    std::function<void(Result)> done) {
    QPointer<QObject> guard(context);
    database.Post(
        [guard, work = std::move(work), done = std::move(done)](JournalDb* db,
                                                                const std::string& why) {
            auto result = std::make_shared<Result>(work(db, why));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done, result] {
                    if (guard) {
                        done(std::move(*result));
                    }
                },
                Qt::QueuedConnection);
        },
        create);
}

}  // namespace brevink
