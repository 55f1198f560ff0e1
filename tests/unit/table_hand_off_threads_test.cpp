// The table's lock hands over between the slices of a worker: a reader that waits for it while
// a worker reads the table slice after slice gets in after that slice, not after the last. (A
// plain mutex lets the worker take it again at once, slice after slice, before the reader is
// awake: the reader mostly waits for the whole work.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "support/link_rows.h"
#include "table/link_table.h"

namespace brevink {
namespace {

constexpr int kSlices = 1000;

// Work under the lock that takes a while: every row's URL read a few times.
size_t ReadEveryRow(const LinkTable& rows) {
    size_t bytes = 0;
    for (int pass = 0; pass < 40; ++pass) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            bytes += rows.Row(position).url.size();
        }
    }
    return bytes;
}

// The calling thread on the `index`th CPU it may use (when it may use two or more): the worker
// and the reader each on a core of its own, so that the reader is woken on its core while the
// worker goes on, not let in by the worker's core switching to it. Returns the CPUs it had.
cpu_set_t OnCpu(int index) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed);
    if (CPU_COUNT(&allowed) < 2) {
        return allowed;
    }
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && seen++ == index) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            break;
        }
    }
    return allowed;
}

class TableHandOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<test::RowSpec> rows;
        for (int i = 0; i < 5000; ++i) {
            rows.push_back({.url = "http://h" + std::to_string(i) + ".example/page"});
        }
        test::AddRows(table, rows);
    }
    // A worker reading up to kSlices slices (it stops once `enter` got in); `enter` is called
    // while the worker holds the lock, so it has to wait and be woken. Returns the slices done
    // when `enter` got the lock.
    int SlicesBeforeEntry(const std::function<int(std::atomic<int>&)>& enter) {
        std::atomic<int> done{0};
        std::atomic<bool> inSlice{false};
        std::atomic<bool> entered{false};
        std::thread worker([&] {
            OnCpu(0);
            for (int i = 0; i < kSlices && !entered.load(); ++i) {
                sink += table.ReadSlice([&](const LinkTable& rows) {
                    inSlice = true;
                    return ReadEveryRow(rows);
                });
                done.fetch_add(1);
            }
        });
        const cpu_set_t before = OnCpu(1);
        while (!inSlice.load()) {
            std::this_thread::yield();
        }
        const int atEntry = enter(done);
        entered = true;
        worker.join();
        pthread_setaffinity_np(pthread_self(), sizeof before, &before);
        return atEntry;
    }
    LinkTable table;
    std::atomic<size_t> sink{0};
};

// A few times: a plain mutex lets the waiting reader in now and then by luck (the worker was
// descheduled between two slices), after a few dozen slices; here it waits for one slice.
TEST_F(TableHandOffTest, AWaitingReaderGetsInBetweenTheSlicesOfAWorker) {
    constexpr int kTrials = 5;
    int most = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        most = std::max(most, SlicesBeforeEntry([this](std::atomic<int>& done) {
                            return table.Read([&](const LinkTable&) { return done.load(); });
                        }));
    }
    EXPECT_LT(most, kSlices / 100) << "slices the worker did while the reader waited";
}

}  // namespace
}  // namespace brevink
