// Import of a blocklist of N lines (a shared disavow list: domain: lines with and without a
// blank, URL lines, comments), as 导入屏蔽名单… runs it off the UI thread: the file read and
// parsed (ReadBlocklist), then its names written to a fresh brevink.db under the file's name
// (Blocklist::Replace, one transaction), then the matcher loaded back (Blocklist::Names).
// References, interleaved with it (the order flips every round; round 1 is the first run of
// the process):
//   - floor: the same file read by the same reader (FileLines), nothing else;
//   - read: the file read and parsed, nothing stored.
// Per run: wall and CPU time (ms) and peak memory growth (MB, VmHWM reset before the run).
// Min / median / max over the rounds.
//
//   build-xxx/bench/blocklist_bench [lines] [rounds]
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/process_stats.h"
#include "formats/blocklist_file.h"
#include "store/blocklist.h"

using namespace brevink;

namespace {

struct Subject {
    const char* name;
    std::function<void()> run;
    bench::RunFigures figures = {};
};

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/brevink-blocklist-bench.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string listPath = dir + "/shared-list.txt";
    {
        std::mt19937 random(11);
        std::ofstream list(listPath, std::ios::binary);
        list << "# shared disavow list\n";
        for (int i = 0; i < lines; ++i) {
            const std::string host =
                "spam" + std::to_string(i) + ".example" + std::to_string(random() % 97) + ".com";
            switch (random() % 4) {
                case 0:
                    list << "domain:" << host << "\r\n";
                    break;
                case 1:
                    list << "domain: " << host << "\n";
                    break;
                case 2:
                    list << "http://www." << host << "/page/" << random() % 1000 << "\n";
                    break;
                default:
                    list << (random() % 8 == 0 ? "# comment\n" : "") << "domain:sub." << host
                         << "\n";
            }
        }
    }
    size_t sink = 0;
    int run = 0;
    Subject subjects[] = {
        {"floor: read lines",
         [&] {
             FileLines reader = FileLines::OfFile(listPath);
             for (FileLine line; reader.Next(line);) {
                 sink += line.text.size();
             }
         }},
        {"read and parse",
         [&] {
             FileLines reader = FileLines::OfFile(listPath);
             sink += ReadBlocklist(reader).names.size();
         }},
        {"import: parse + store + load",
         [&] {
             const std::string dbPath = dir + "/brevink" + std::to_string(run++) + ".db";
             std::unique_ptr<JournalDb> db = JournalDb::Open(dbPath);
             FileLines reader = FileLines::OfFile(listPath);
             const BlocklistImport read = ReadBlocklist(reader);
             Blocklist lists(*db);
             lists.Replace("shared-list.txt", read.names);
             DomainList loaded;
             lists.Names(loaded);
             sink += loaded.Size();
         }},
    };
    for (int round = 0; round < rounds; ++round) {
        const size_t count = std::size(subjects);
        for (size_t i = 0; i < count; ++i) {
            Subject& subject = subjects[round % 2 == 0 ? i : count - 1 - i];
            bench::MeasureRun(subject.figures, [&subject] {
                subject.run();
                return std::function<void()>([] {});
            });
        }
    }
    std::printf("blocklist of %d lines, %d rounds (min / median / max)\n", lines, rounds);
    std::printf("%-30s %-20s %-20s %s\n", "", "wall ms", "cpu ms", "peak MB");
    for (const Subject& subject : subjects) {
        std::printf("%-30s %-20s %-20s %s\n", subject.name,
                    bench::WholeSpread(subject.figures.wall).c_str(),
                    bench::WholeSpread(subject.figures.cpu).c_str(),
                    bench::WholeSpread(subject.figures.peak).c_str());
    }
    std::filesystem::remove_all(dir);
    return sink == 0 ? 1 : 0;
}
