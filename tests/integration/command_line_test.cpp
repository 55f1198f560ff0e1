// The built program as a user starts it from a shell: --help, --version and a wrong command
// line are answered without a display; a termination signal closes the window as the user
// would, so the settings are saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "web/profile_file.h"

extern char** environ;

namespace brevink {
namespace {

const std::string kProgram = std::string(BREVINK_BINARY_DIR) + "/brevink";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary directory for one test, removed with it.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/brevink-cli-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The program started with `args` and the environment changed by `env` ("NAME=value" sets,
// "NAME" removes); its output goes to files in `dir`.
class Program {
  public:
    Program(const TempDir& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env)
        : out_(dir.File("out")), err_(dir.File("err")) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        for (const std::string& change : env) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(environment, [&](const std::string& entry) {
                return entry.compare(0, name.size() + 1, name + "=") == 0;
            });
            if (change.find('=') != std::string::npos) {
                environment.push_back(change);
            }
        }
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argp = Pointers(argv);
        std::vector<char*> envp = Pointers(environment);
        if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argp.data(), envp.data()) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // The wait status (see waitpid).
    int Wait() {
        int status = -1;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> out;  // pieces the standard output holds in this order; none: empty
    std::vector<std::string> err;  // the same for the error output
};

// Whether `text` holds the pieces one after the other (an empty list: whether it is empty).
// No std::regex: GCC 12 warns inside it under AddressSanitizer, and warnings are errors in CI.
bool HoldsInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    if (pieces.empty()) {
        return text.empty();
    }
    size_t at = 0;
    for (const std::string& piece : pieces) {
        at = text.find(piece, at);
        if (at == std::string::npos) {
            return false;
        }
        at += piece.size();
    }
    return true;
}

// No display: neither DISPLAY nor WAYLAND_DISPLAY nor a chosen platform.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(CommandLine, AnswersWithoutADisplayAndRefusesWhatItDoesNotKnow) {
    const std::vector<std::string> version = {"brevink ", ".", "\n"};
    const LineCase cases[] = {
        {"help",
         {"--help"},
         0,
         {"Usage: ", "brevink [options]\n", "-h, --help", "-v, --version", "--settings <FILE>"},
         {}},
        {"short help", {"-h"}, 0, {"Usage: ", "--settings <FILE>"}, {}},
        {"version", {"--version"}, 0, version, {}},
        {"short version", {"-v"}, 0, version, {}},
        {"an option of Qt itself is left to it",
         {"-platform", "offscreen", "--version"},
         0,
         version,
         {}},
        {"unknown option",
         {"--bogus"},
         2,
         {},
         {"brevink: Unknown option 'bogus'.\nTry 'brevink --help' for the options.\n"}},
        {"unknown short option", {"-x", "--version"}, 2, {}, {"brevink: Unknown option 'x'"}},
        {"a value missing",
         {"--settings"},
         2,
         {},
         {"brevink: Missing value after '--settings'.\n"}},
        {"an argument that is no option",
         {"file.ini"},
         2,
         {},
         {"brevink: Unexpected argument 'file.ini'.\n"}},
    };
    for (const LineCase& line : cases) {
        SCOPED_TRACE(line.name);
        TempDir dir;
        Program program(dir, line.args, kNoDisplay);
        ASSERT_GT(program.pid(), 0) << kProgram;
        const int status = program.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), line.exitCode);
        EXPECT_TRUE(HoldsInOrder(program.Out(), line.out)) << program.Out();
        EXPECT_TRUE(HoldsInOrder(program.Err(), line.err)) << program.Err();
    }
    // The version is the project's: digits and dots only after the name.
    TempDir dir;
    Program program(dir, {"--version"}, kNoDisplay);
    program.Wait();
    const std::string out = program.Out();
    EXPECT_EQ(out.rfind("brevink ", 0), 0u) << out;
    EXPECT_EQ(out.find_first_not_of("0123456789.\n", 8), std::string::npos) << out;
}

// Whether the process has a handler of its own for `signal` (the SigCgt mask in /proc).
bool Catches(pid_t pid, int signal) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t line = status.find("SigCgt:");
    if (line == std::string::npos) {
        return false;
    }
    const unsigned long long mask = std::stoull(status.substr(line + 7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
}

TEST(CommandLine, ATerminationSignalClosesTheWindowAndSavesTheSettings) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const std::string settings = dir.File("配置.ini");
        std::ofstream(settings, std::ios::binary) << "[Brevink]\r\nEdit1003=kept\r\n";
        Program program(dir, {"--settings", settings}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_GT(program.pid(), 0);
        // The handler is in place once the window is up (a hang guard only).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!Catches(program.pid(), signal) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(Catches(program.pid(), signal)) << program.Err();
        ::kill(program.pid(), signal);
        const int status = program.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadProfileString(settings, "Brevink", "Edit1003", ""), "kept");
        EXPECT_NE(ReadProfileString(settings, "WindowState", "Geometry", ""), "")
            << ReadFile(settings);
    }
}

}  // namespace
}  // namespace brevink
