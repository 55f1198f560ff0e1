// The one atomic write: a unique temporary name (a user's "<target>.tmp" is never touched),
// through symbolic links to the file they lead to, the mode kept, and every failure with the
// system's reason and the previous file whole.
#include "web/file_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "web/profile_file.h"

namespace brevink {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Masks to the permission bits plus setuid, setgid and sticky, dropping the file type, so results
// compare with octal modes such as 0640.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills the XXXXXX in place and creates the directory, so each test gets a fresh
        // one; the ASSERT stops the test if it cannot.
        char name[] = "/tmp/brevink-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Collects every name directly in folder; comparing the whole set proves that no temporary
    // file was left.
    std::set<std::string> Names(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir;
};

TEST_F(FileReplaceTest, AUsersTmpFileBesideTheTargetIsLeftAlone) {
    const fs::path target = dir / "out.csv";
    WriteFile(target, "old");
    WriteFile(dir / "out.csv.tmp", "the user's own");
    ASSERT_TRUE(WriteFileAtomically(target.string(), "new"));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(dir / "out.csv.tmp"), "the user's own");
    // Only the two names remain: the write used another temporary name and removed it, and
    // out.csv.tmp kept its bytes.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.csv", "out.csv.tmp"}));
}

// The link stays a link; the file it leads to (relative, absolute, a chain, not there yet)
// gets the bytes.
TEST_F(FileReplaceTest, WritesThroughSymbolicLinks) {
    fs::create_directories(dir / "real");
    const struct {
        const char* name;
        std::function<void()> make;  // the link (and an old file where there is one)
        fs::path link;
        fs::path file;  // where the bytes must land
    } cases[] = {
        {"relative",
         [&] {
             WriteFile(dir / "real/a.txt", "old");
             // A relative link target is resolved from the link's own directory, dir, giving
             // dir/real/a.txt.
             fs::create_symlink("real/a.txt", dir / "a-link");
         },
         dir / "a-link", dir / "real/a.txt"},
        {"absolute",
         [&] {
             WriteFile(dir / "real/b.txt", "old");
             fs::create_symlink(dir / "real/b.txt", dir / "b-link");
         },
         dir / "b-link", dir / "real/b.txt"},
        {"chain to a file not there yet",
         [&] {
             // dir/c-link leads to real/c-link, whose target c.txt is resolved from dir/real, so
             // the bytes land in dir/real/c.txt, which the write creates.
             fs::create_symlink("c.txt", dir / "real/c-link");
             fs::create_symlink("real/c-link", dir / "c-link");
         },
         dir / "c-link", dir / "real/c.txt"},
    };
    for (const auto& c : cases) {
        c.make();
        // Each case writes its own name, so a file's bytes show which case reached it.
        const FileWriteResult result = WriteFileAtomically(c.link.string(), c.name);
        EXPECT_TRUE(result) << c.name << ": " << result.reason;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
        EXPECT_EQ(ReadFile(c.file), c.name);
    }
    // Nothing else is in real: no temporary name is left beside the files written through the
    // links.
    EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"a.txt", "b.txt", "c-link", "c.txt"}));
}

TEST_F(FileReplaceTest, AnExistingFileKeepsItsModeAndANewOneFollowsTheUmask) {
    const fs::path existing = dir / "existing";
    WriteFile(existing, "old");
    ::chmod(existing.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(existing.string(), "new"));
    EXPECT_EQ(ModeOf(existing), 0640u);

    // Under umask 027 a new file ends at 0640, with group write and all bits for others cleared.
    // The umask is restored before the ASSERT, so a failure cannot leave it set for later tests.
    const mode_t before = ::umask(027);
    const FileWriteResult fresh = WriteFileAtomically((dir / "fresh").string(), "x");
    ::umask(before);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(ModeOf(dir / "fresh"), 0640u);

    // The third argument sets the mode outright, replacing the kept 0640 with 0600.
    ASSERT_TRUE(WriteFileAtomically(existing.string(), "private", {S_IRUSR | S_IWUSR}));
    EXPECT_EQ(ModeOf(existing), 0600u);
}

// Each failure names the system's reason; the previous file stays whole and no temporary file
// is left behind.
TEST_F(FileReplaceTest, EveryFailureSaysWhyAndKeepsThePreviousFile) {
    const fs::path target = dir / "target";
    WriteFile(target, "previous");
    WriteFile(dir / "plain", "a file");
    fs::create_directories(dir / "folder/inside");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // The cases are a missing parent, a plain file as parent, a directory as the target, a loop of
    // two links and a 300-byte name, each paired with the errno whose strerror text the reason
    // must equal.
    const struct {
        fs::path path;
        int error;
    } cases[] = {
        {dir / "missing/target", ENOENT},
        {dir / "plain/target", ENOTDIR},
        {dir / "folder", EISDIR},
        {dir / "loop-a", ELOOP},
        {dir / (std::string(300, 'n')), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        const FileWriteResult result = WriteFileAtomically(c.path.string(), "new");
        EXPECT_FALSE(result) << c.path;
        EXPECT_EQ(result.reason, std::strerror(c.error)) << c.path;
    }
    // A disk that fills up: the file size limit stands in for it.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // A 4-byte limit against the 20-byte text makes the write fail partway through.
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const FileWriteResult full = WriteFileAtomically(target.string(), "more than four bytes");
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(full);
    EXPECT_EQ(full.reason, std::strerror(EFBIG));
    EXPECT_EQ(ReadFile(target), "previous");
    // The same five names: no failing case left a temporary file or created its target.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"target", "plain", "folder", "loop-a", "loop-b"}));
}

TEST_F(FileReplaceTest, TheSettingsFileIsWrittenThroughItsLinkOwnerOnly) {
    fs::create_directories(dir / "dotfiles");
    WriteFile(dir / "dotfiles/brevink.ini", "[S]\nk=old\n");
    fs::create_symlink("dotfiles/brevink.ini", dir / "brevink.ini");
    ASSERT_TRUE(WriteProfileString((dir / "brevink.ini").string(), "S", "k", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "brevink.ini"));
    EXPECT_EQ(ReadFile(dir / "dotfiles/brevink.ini"), "[S]\nk=new\n");
    // Written through the link into dotfiles, the settings file ends owner-only at 0600.
    EXPECT_EQ(ModeOf(dir / "dotfiles/brevink.ini"), 0600u);
}

}  // namespace
}  // namespace brevink
