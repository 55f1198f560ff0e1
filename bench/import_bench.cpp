// Imports of big lists, read from a file as the commands read them (FileLines):
//   - a tick list of N lines (nine in ten a row's URL, one in ten a domain: line of a row's
//     host) against a table of N rows: ReadTickList, FindNamedRows and TickRowsFound;
//   - a keep-list of N lines (hosts, domain: lines and URLs): ReadKeepList.
// References, interleaved with them (the order flips every round; round 1 is the first run of
// the process):
//   - floor: the same file read in the same chunks and split at each LF, nothing else;
//   - parse: the floor plus the URL model's parse of each line (and of each row, for the tick
//     list), the least work that reads every name in its one form;
//   - result (keep-list): parse plus each name put into a set of strings, as KeepRules holds
//     them.
// Per run: wall and CPU time (ms), and peak memory growth (MB, VmHWM reset before the run) with
// what stays after it (the result: the keep rules; for ticks, nothing but the ticks).
//
//   build-xxx/bench/import_bench [lines] [rounds]
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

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
#include <unordered_set>
#include <vector>

#include "bench/process_stats.h"
#include "formats/keep_list_file.h"
#include "formats/tick_import.h"
#include "table/link_table.h"
#include "web/url_model.h"

using namespace brevink;

namespace {

// The file read in the readers' chunks and split at each LF: how many lines.
size_t SplitFloor(const std::string& path, const std::function<void(std::string_view)>& each) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string buffer;
    size_t lines = 0;
    std::vector<char> chunk(kReadChunk);
    for (ssize_t got; (got = read(fd, chunk.data(), chunk.size())) > 0;) {
        buffer.append(chunk.data(), static_cast<size_t>(got));
        size_t begin = 0;
        for (const char* lf; (lf = static_cast<const char*>(std::memchr(buffer.data() + begin, '\n',
                                                                        buffer.size() - begin)));) {
            const size_t at = static_cast<size_t>(lf - buffer.data());
            each(std::string_view(buffer).substr(begin, at - begin));
            ++lines;
            begin = at + 1;
        }
        buffer.erase(0, begin);
    }
    close(fd);
    return lines;
}

std::string RowUrl(std::mt19937& random, int row) {
    std::string path;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) {
        path += static_cast<char>('a' + random() % 26);
    }
    return "http://www" + std::to_string(random() % 50000) + ".example" +
           std::to_string(random() % 97) + ".com/" + path + "/" + std::to_string(row);
}

struct Subject {
    const char* name;
    std::function<std::function<void()>()> run;
    bench::RunFigures figures = {};
};

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/brevink-import-bench.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string tickPath = dir + "/ticks.txt";
    const std::string keepPath = dir + "/keep.txt";

    LinkTable table;
    {
        std::mt19937 random(7);
        std::ofstream ticks(tickPath, std::ios::binary);
        std::vector<InboundLink> batch;
        for (int row = 0; row < lines; ++row) {
            std::string url = RowUrl(random, row);
            ticks << (row % 10 == 0 ? "domain:" + UrlHost(url) : url) << '\n';
            batch.push_back({std::move(url), ""});
            if (batch.size() == 10000) {
                table.Append(batch);
                batch.clear();
            }
        }
        table.Append(batch);
        std::ofstream keep(keepPath, std::ios::binary);
        for (int line = 0; line < lines; ++line) {
            const std::string host =
                "www" + std::to_string(line) + ".example" + std::to_string(line % 97) + ".com";
            keep << (line % 10 == 0   ? "domain:" + host
                     : line % 10 == 1 ? "http://" + host + "/page"
                                      : host)
                 << '\n';
        }
    }
    std::printf("%d lines: tick list %.1f MB, keep-list %.1f MB; table of %zu rows, %.0f MB\n",
                lines, std::filesystem::file_size(tickPath) / 1048576.0,
                std::filesystem::file_size(keepPath) / 1048576.0, table.RowCount(),
                static_cast<double>(table.BytesHeld()) / 1048576.0);

    size_t sink = 0;
    std::vector<Subject> subjects = {
        {"tick list: import",
         [&]() -> std::function<void()> {
             RowsFound found;
             {
                 FileLines reader = FileLines::OfFile(tickPath);
                 const TickList list = ReadTickList(reader);
                 found = FindNamedRows(table, list);
                 sink += list.report.unreadable;
             }  // as the command does: the list goes before the ticks are set
             const TickImport ticked = TickRowsFound(table, found);
             sink += ticked.matched;
             return [&] { table.Tick(TickOp::Uncheck, nullptr, table.Generation()); };
         }},
        {"tick list: floor (read, split)",
         [&]() -> std::function<void()> {
             sink += SplitFloor(tickPath, [](std::string_view) {});
             return [] {};
         }},
        {"tick list: parse (floor + ParseUrl of lines and rows)",
         [&]() -> std::function<void()> {
             sink += SplitFloor(tickPath, [&](std::string_view line) {
                 sink += ParseUrl(line.starts_with("domain:") ? line.substr(7) : line) ? 1 : 0;
             });
             table.Read([&](const LinkTable& rows) {
                 std::string url;
                 for (uint32_t id = 0; id < rows.Size(); ++id) {
                     sink += ParseUrl(rows.RowById(id).url.Joined(url)) ? 1 : 0;
                 }
             });
             return [] {};
         }},
        {"keep-list: import",
         [&]() -> std::function<void()> {
             FileLines reader = FileLines::OfFile(keepPath);
             auto read = std::make_shared<KeepListImport>(ReadKeepList(reader));
             sink += read->rules.hosts.size() + read->rules.domains.size();
             return [read]() mutable { read.reset(); };
         }},
        {"keep-list: floor (read, split)",
         [&]() -> std::function<void()> {
             sink += SplitFloor(keepPath, [](std::string_view) {});
             return [] {};
         }},
        {"keep-list: parse (floor + CanonicalHost or ParseUrl of lines)",
         [&]() -> std::function<void()> {
             sink += SplitFloor(keepPath, [&](std::string_view line) {
                 sink += line.find('/') != std::string_view::npos
                             ? (ParseUrl(line) ? 1 : 0)
                             : CanonicalHost(line.starts_with("domain:") ? line.substr(7) : line)
                                   .size();
             });
             return [] {};
         }},
        {"keep-list: result (parse + each name into the rules' set)",
         [&]() -> std::function<void()> {
             auto names = std::make_shared<std::unordered_set<std::string>>();
             sink += SplitFloor(keepPath, [&](std::string_view line) {
                 std::string name =
                     line.find('/') != std::string_view::npos
                         ? UrlHost(line)
                         : CanonicalHost(line.starts_with("domain:") ? line.substr(7) : line);
                 names->insert(std::move(name));
             });
             return [names]() mutable { names.reset(); };
         }},
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            for (Subject& subject : subjects) {
                bench::MeasureRun(subject.figures, subject.run);
            }
        } else {
            for (auto it = subjects.rbegin(); it != subjects.rend(); ++it) {
                bench::MeasureRun(it->figures, it->run);
            }
        }
    }
    std::printf(
        "\n| run | wall ms | CPU ms | peak growth MB | stays after MB |\n|---|---|---|---|---|\n");
    for (const Subject& subject : subjects) {
        std::printf("| %s | %s | %s | %s | %s |\n", subject.name,
                    bench::WholeSpread(subject.figures.wall).c_str(),
                    bench::WholeSpread(subject.figures.cpu).c_str(),
                    bench::WholeSpread(subject.figures.peak).c_str(),
                    bench::WholeSpread(subject.figures.kept).c_str());
    }
    std::printf(
        "(min / median / max over %d rounds; first run of round 1: tick import %.0f ms, "
        "keep import %.0f ms)\n",
        rounds, subjects[0].figures.wall[0], subjects[3].figures.wall[0]);
    std::filesystem::remove_all(dir);
    return sink == 0 ? 1 : 0;
}
