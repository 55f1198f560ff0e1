// The settings-file store over real files in a temporary directory.
#include "web/profile_file.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

// Each test gets a fresh directory from mkdtemp, removed whole in TearDown, so DirEntries can
// check that nothing but settings.ini is left beside the file.
class ProfileFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X characters in place, so the template has to be a writable
        // array, not a pointer to a literal.
        char name[] = "/tmp/profile_test.XXXXXX";
        // An ASSERT failure in SetUp skips the test body, which would otherwise run with an empty
        // dir_.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        path_ = dir_ + "/settings.ini";
    }
    // remove_all also clears subdirectories and anything a failed write left behind, and it runs
    // even after a failed test.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Binary mode writes CR, NUL and high bytes exactly; each call replaces the whole file.
    void Put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        // The whole file as raw bytes, or an empty string when the file cannot be opened.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Returns only the permission bits; EXPECT rather than ASSERT, because ASSERT can only be used
    // in a function returning void.
    mode_t Mode() const {
        struct stat st {};
        EXPECT_EQ(stat(path_.c_str(), &st), 0);
        return st.st_mode & 0777;
    }

    std::string dir_;
    std::string path_;
};

// expected is read with the default "DEF", so "DEF" marks a key not found while "" is an empty
// value that was found.
struct ReadCase {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;  // read with the default "DEF"
};

class ProfileReadTest : public ProfileFileTest, public testing::WithParamInterface<ReadCase> {};

// Put replaces the file for each case, so the cases do not depend on one another.
TEST_P(ProfileReadTest, ReadsKeyOrDefault) {
    const ReadCase& c = GetParam();
    Put(c.file);
    EXPECT_EQ(ReadProfileString(path_, c.section, c.key, "DEF"), c.expected);
}

// The cases trace the reader's rules: names match ignoring ASCII case but not GBK trail bytes;
// blanks around names and values are dropped; the first of duplicate keys wins, even across a
// repeated section; a NUL ends the value; a header without "]" still opens its section; a lone CR
// inside a value is kept and one at the end of the line is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    testing::Values(
        ReadCase{"crlf", "[Brevink]\r\nEdit1001=myname\r\n", "Brevink", "Edit1001", "myname"},
        ReadCase{"lf_no_final_newline", "[S]\nk=v", "S", "k", "v"},
        ReadCase{"lone_cr_at_end", "[S]\nk=v\r", "S", "k", "v"},
        ReadCase{"lone_cr_after_header", "[S\r", "S", "k", "DEF"},
        ReadCase{"lone_cr_inside_line", "[S]\nk=a\rb\n", "S", "k", "a\rb"},
        ReadCase{"names_ignore_ascii_case", "[brevink]\nEDIT1=x\n", "BREVINK", "edit1", "x"},
        ReadCase{"blanks_around_value_dropped", "[S]\nk= \t a b \t \n", "S", "k", "a b"},
        ReadCase{"blanks_around_names_dropped", " [ S ] \n\t k \t=v\n", "S", "k", "v"},
        ReadCase{"empty_value_is_a_value", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"value_holds_equals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"missing_section", "[T]\nk=v\n", "S", "k", "DEF"},
        ReadCase{"missing_key", "[S]\nj=v\n", "S", "k", "DEF"},
        ReadCase{"key_of_other_section", "[S]\na=1\n[T]\nk=v\n", "S", "k", "DEF"},
        ReadCase{"second_section", "[S]\nk=1\n[T]\nk=2\n", "T", "k", "2"},
        ReadCase{"first_of_duplicates", "[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "1"},
        ReadCase{"key_before_any_section", "k=v\n[S]\n", "S", "k", "DEF"},
        ReadCase{"comment_is_no_key", "[S]\n;k=v\n", "S", "k", "DEF"},
        ReadCase{"line_without_equals", "[S]\nk\n", "S", "k", "DEF"},
        ReadCase{"header_without_bracket", "[S\nk=v\n", "S", "k", "v"},
        ReadCase{"empty_section_name", "[]\nk=v\n", "", "k", "DEF"},
        ReadCase{"empty_key", "[S]\n=v\n", "S", "", "DEF"},
        ReadCase{"empty_file", "", "S", "k", "DEF"},
        ReadCase{"nul_ends_value", std::string("[S]\nk=a\0b\n", 10), "S", "k", "a"},
        ReadCase{"nul_in_other_lines", std::string("\0\0\n[S]\nk=v\n", 11), "S", "k", "v"},
        ReadCase{"binary_garbage", "\xFF\xFE\x01[\x80]\r\r\n=\n[S]\xC4", "S", "k", "DEF"},
        ReadCase{"gbk_value", "[S]\nk=\xC4\xE3\xBA\xC3\n", "S", "k", "\xC4\xE3\xBA\xC3"},
        // The trail byte 0x41 of "\xC4\x41" is no letter: the names differ.
        ReadCase{"trail_bytes_not_folded", "[\xC4\x61]\nk=v\n", "\xC4\x41", "k", "DEF"},
        // 0x5D ("]") is the trail byte of "\xB5\x5D": the header ends at the next "]".
        ReadCase{"gbk_trail_bracket_in_section", "[\xB5\x5D]\nk=v\n", "\xB5\x5D", "k", "v"},
        ReadCase{"gbk_trail_bracket_unclosed", "[\xB5\x5D\nk=v\n", "\xB5\x5D", "k", "v"},
        ReadCase{"gbk_section_folded_around",
                 "[\xB8\xDF"
                 "ab]\nk=v\n",
                 "\xB8\xDF"
                 "AB",
                 "k", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading a missing file gives the default and creates nothing in the directory.
TEST_F(ProfileFileTest, MissingFileGivesDefault) {
    EXPECT_EQ(ReadProfileString(path_, "S", "k", "DEF"), "DEF");
    EXPECT_EQ(ReadProfileString(path_, "S", "k", ""), "");
    EXPECT_TRUE(DirEntries().empty());
}

// A 20,000-byte value comes back cut to kProfileValueMax bytes, and the rest of that line is
// skipped, so the next key still reads.
TEST_F(ProfileFileTest, LongValuesAreCutWhenRead) {
    Put("[S]\nlong=" + std::string(20000, 'x') + "\nnext=1\n");
    EXPECT_EQ(ReadProfileString(path_, "S", "long", ""), std::string(kProfileValueMax, 'x'));
    EXPECT_EQ(ReadProfileString(path_, "S", "next", ""), "1");
    // The cut never leaves half a character: 2 + 2 * 5119 bytes would be 10,240.
    std::string gbk = "xx";
    for (int i = 0; i < 5200; ++i) {
        gbk += "\xC4\xE3";
    }
    Put("[S]\nk=" + gbk + "\n");
    // 10,238 is 2 + 2 × 5118: only whole two-byte characters are kept.
    EXPECT_EQ(ReadProfileString(path_, "S", "k", ""), gbk.substr(0, 10238));
    // The default passed in is cut to the same limit.
    EXPECT_EQ(ReadProfileString(path_, "S", "none", std::string(10240, 'd')).size(),
              kProfileValueMax);
}

// The file's bytes before the call, the write's arguments, and the exact bytes expected
// afterwards.
struct WriteCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

// The literal starts with a NUL, so the length of 12 is given explicitly; without it the string
// would end at that NUL and be empty.
const std::string kGarbage("\0\xFF\x01garbage\n\xC4", 12);

class ProfileWriteTest : public ProfileFileTest, public testing::WithParamInterface<WriteCase> {};

// Whether the file existed before or not, it ends with mode 0600.
TEST_P(ProfileWriteTest, ReplacesOnlyItsOwnLine) {
    const WriteCase& c = GetParam();
    Put(c.before);
    ASSERT_TRUE(WriteProfileString(path_, c.section, c.key, c.value));
    EXPECT_EQ(Get(), c.after);
    EXPECT_EQ(Mode(), 0600u);
}

// The cases trace the writer: a replaced line becomes "key=value" in the case of the name passed
// and keeps its own line end; every other byte is kept; a new key goes after the section's last
// non-blank line; a new section is appended at the end; new lines follow the file's existing LF or
// CR LF breaks and use CR LF when the file has none; a value is cut at its first CR, LF or NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    testing::Values(
        WriteCase{"replace_keeps_others", "; note\r\n[S]\r\na=1\r\nk=old\r\nb=2\r\n[T]\r\nk=x\r\n",
                  "S", "k", "new", "; note\r\n[S]\r\na=1\r\nk=new\r\nb=2\r\n[T]\r\nk=x\r\n"},
        WriteCase{"replace_ignores_case", "[s]\n  K = old \nz=1\n", "S", "k", "new",
                  "[s]\nk=new\nz=1\n"},
        WriteCase{"replace_in_second_section", "[S]\nk=1\n[T]\nk=2\n", "T", "k", "3",
                  "[S]\nk=1\n[T]\nk=3\n"},
        WriteCase{"new_key_uses_lf", "[S]\na=1\n", "S", "k", "v", "[S]\na=1\nk=v\n"},
        WriteCase{"new_key_before_blank_lines", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "k", "v",
                  "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
        WriteCase{"new_key_after_header_only", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
        WriteCase{"new_key_no_final_newline", "[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
        WriteCase{"header_alone_no_newline", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
        WriteCase{"new_section_appended", "[S]\na=1\n", "T", "k", "v", "[S]\na=1\n[T]\nk=v\n"},
        WriteCase{"new_section_no_final_newline", "[S]\r\na=1", "T", "k", "v",
                  "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
        WriteCase{"empty_file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        // A lone CR at the end becomes a CR LF: the line reads the same as before.
        WriteCase{"lone_cr_at_end_new_key", "\n[S\r", "S", "k", "v", "\n[S\r\nk=v\n"},
        WriteCase{"lone_cr_at_end_new_section", "[T]\r", "S", "k", "v", "[T]\r\n[S]\r\nk=v\r\n"},
        WriteCase{"lone_cr_at_end_replaced", "[S]\nk=old\r", "S", "k", "v", "[S]\nk=v\r"},
        WriteCase{"empty_value", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
        WriteCase{"mixed_endings_kept", "[S]\r\na=1\nk=2\r\nb=3", "S", "k", "9",
                  "[S]\r\na=1\nk=9\r\nb=3"},
        WriteCase{"value_cut_at_line_break", "[S]\n", "S", "k", "a\r\n[T]\r\nx=1", "[S]\nk=a\n"},
        WriteCase{"value_cut_at_nul", "", "S", "k", std::string("a\0b", 3), "[S]\r\nk=a\r\n"},
        WriteCase{"garbage_kept", kGarbage, "S", "k", "v", kGarbage + "\n[S]\nk=v\n"},
        WriteCase{"gbk_trail_bracket_in_section", "[\xB5\x5D]\nk=1\n", "\xB5\x5D", "k", "2",
                  "[\xB5\x5D]\nk=2\n"},
        WriteCase{"gbk_names", "", "\xB8\xDF\xBC\xB6", "Edit1", "\xC4\xE3",
                  "[\xB8\xDF\xBC\xB6]\r\nEdit1=\xC4\xE3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four writes on a missing file build it up with CR LF line ends; the GBK section name and the
// empty value read back as written.
TEST_F(ProfileFileTest, FirstWriteCreatesPrivateFile) {
    ASSERT_TRUE(WriteProfileString(path_, "Brevink", "Edit1001", "myname"));
    ASSERT_TRUE(WriteProfileString(path_, "Brevink", "Edit1002", "secret"));
    ASSERT_TRUE(WriteProfileString(path_, "Brevink", "Button1003", "Y"));
    const std::string filter = Gb18030(u8"高级过滤（将符合条件的排到最前）");
    ASSERT_TRUE(WriteProfileString(path_, filter, "Edit1004", ""));
    EXPECT_EQ(Get(), "[Brevink]\r\nEdit1001=myname\r\nEdit1002=secret\r\nButton1003=Y\r\n[" +
                         filter + "]\r\nEdit1004=\r\n");
    EXPECT_EQ(Mode(), 0600u);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"settings.ini"});  // no temporary left
    EXPECT_EQ(ReadProfileString(path_, "brevink", "edit1002", ""), "secret");
    EXPECT_EQ(ReadProfileString(path_, filter, "Edit1004", "DEF"), "");
}

// A file that was readable by others becomes 0600 after a replace.
TEST_F(ProfileFileTest, ReplacingMakesReadableFilePrivate) {
    Put("[S]\nk=1\n");
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    ASSERT_TRUE(WriteProfileString(path_, "S", "k", "2"));
    EXPECT_EQ(Mode(), 0600u);
}

TEST_F(ProfileFileTest, WritesWhatItReadsBack) {
    // Covers padding, GBK bytes, '=' and ';', brackets and a value exactly kProfileValueMax bytes
    // long.
    const std::string values[] = {"plain", " padded ", "\xC4\xE3\xBA\xC3",
                                  "a=b;c", "[x]",      std::string(kProfileValueMax, 'v')};
    for (const auto& value : values) {
        ASSERT_TRUE(WriteProfileString(path_, "S", "k", value));
        // Reading drops the blanks around a value, so " padded " comes back as "padded".
        EXPECT_EQ(ReadProfileString(path_, "S", "k", "DEF"), TrimBlanks(value));
    }
}

// Names that a later read could not match: empty, holding "]", "=", a line break or a NUL, with
// blanks at either end, or a key starting with "[" or ";"; each is refused, and reading it gives
// "DEF".
TEST_F(ProfileFileTest, RefusesNamesItCouldNotFindAgain) {
    Put("[S]\nk=1\n");
    const struct {
        std::string section, key;
    } cases[] = {{"", "k"},
                 {"S", ""},
                 {"a]b", "k"},
                 {"S", "a=b"},
                 {"S\n", "k"},
                 {"S", "k\r"},
                 {" S", "k"},
                 {"S", "k "},
                 {"S", "[k"},
                 {"S", ";k"},
                 {std::string("S\0", 2), "k"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteProfileString(path_, c.section, c.key, "v")) << c.section << c.key;
        EXPECT_EQ(ReadProfileString(path_, c.section, c.key, "DEF"), "DEF");
    }
    // None of the refused writes changed the file.
    EXPECT_EQ(Get(), "[S]\nk=1\n");
}

// 37 is odd and so coprime with 256, so (i × 37) & 0xFF runs through every byte value 16 times in
// the 4,096 bytes.
TEST_F(ProfileFileTest, MalformedFileKeepsItsLinesOnWrite) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 37) & 0xFF);
    }
    // 3 << 20 is 3,145,728 bytes, all on one line.
    const std::string longLine(3 << 20, 'L');
    const std::string before = garbage + "\n" + longLine + "\r\n[S]\nno brackets here";
    Put(before);
    // "no brackets here" has no "=", so it is no key, and the read gives the default.
    EXPECT_EQ(ReadProfileString(path_, "S", "k", "DEF"), "DEF");
    ASSERT_TRUE(WriteProfileString(path_, "S", "k", "v"));
    const std::string after = Get();
    // The write leaves every old byte in place and adds after them.
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(ReadProfileString(path_, "S", "k", "DEF"), "v");
}

// Three failures: a missing parent directory, a parent that is a regular file, and a directory
// standing where the file should be.
TEST_F(ProfileFileTest, FailedWriteReportsFalse) {
    EXPECT_FALSE(WriteProfileString(dir_ + "/missing/settings.ini", "S", "k", "v"));
    Put("plain file");
    EXPECT_FALSE(WriteProfileString(path_ + "/settings.ini", "S", "k", "v"));
    // A directory where the file should be: it cannot be read, so it is not replaced.
    const std::string sub = dir_ + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    EXPECT_FALSE(WriteProfileString(sub, "S", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
}

// A full disk in the middle of the write: the old file stays whole and no temporary remains.
TEST_F(ProfileFileTest, FullDiskLeavesOldFile) {
    const std::string before = "[S]\r\nk=old\r\nother=keep\r\n";
    Put(before);
    // fork confines the file size limit to the child; the parent and the test runner keep their
    // own limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        // 1,024 bytes cannot hold the 8,000-byte value, so the write must fail partway.
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 means the write reported its failure; _exit leaves out the atexit handlers
        // and the stdio flushes inherited from the parent.
        _exit(WriteProfileString(path_, "S", "k", std::string(8000, 'n')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report its failure";
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"settings.ini"});
}

// A whole section in one write leaves the bytes that one write per key leaves.
TEST_F(ProfileFileTest, SectionWriteEqualsOneWritePerKey) {
    // The entries repeat Edit1001 in another case, put a CR LF inside a value and end with an
    // empty value; the befores add an empty file, a lower-case header with a padded key, a header
    // with no newline, a lone CR and garbage.
    const std::vector<ProfileEntry> entries = {{"Edit1001", "name"}, {"k", "new"},
                                               {"Button1002", "Y"},  {"EDIT1001", "again"},
                                               {"v", "a\r\nb"},      {"Edit1003", ""}};
    const std::string befores[] = {
        "",      "[S]\r\nk=old\r\n[T]\r\nk=x\r\n", "[T]\nz=1\n[s]\n  K = old \n\n", "[S]", "\n[S\r",
        kGarbage};
    for (const std::string& before : befores) {
        Put(before);
        for (const ProfileEntry& entry : entries) {
            ASSERT_TRUE(WriteProfileString(path_, "S", entry.key, entry.value));
        }
        const std::string oneByOne = Get();
        Put(before);
        std::string failure = "untouched";
        // On success the failure text is left untouched.
        ASSERT_TRUE(WriteProfileSection(path_, "S", entries, &failure));
        EXPECT_EQ(Get(), oneByOne) << before;
        EXPECT_EQ(failure, "untouched");
    }
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"settings.ini"});
}

// One unusable key ("b=c") refuses the whole section and fills in a reason; the failure argument
// may also be left out, as the second call shows.
TEST_F(ProfileFileTest, SectionWriteWithAnUnusableNameWritesNothing) {
    Put("[S]\nk=1\n");
    std::string failure;
    EXPECT_FALSE(WriteProfileSection(path_, "S", {{"a", "1"}, {"b=c", "2"}}, &failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(WriteProfileSection(path_, "a]b", {{"a", "1"}}));
    EXPECT_EQ(Get(), "[S]\nk=1\n");
}

// The section goes in all at once or not at all: a disk that fills up after the first keys
// leaves the old file, where one write per key would have changed it.
TEST_F(ProfileFileTest, SectionWriteOnAFullDiskLeavesTheOldFileWhole) {
    // The 64-byte limit is passed only once the 200-byte value is written; exit code 1 means
    // written and 2 means no reason was given.
    const std::string before = "[S]\r\nk=old\r\n";
    Put(before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string failure;
        const bool written = WriteProfileSection(
            path_, "S", {{"k", "new"}, {"long", std::string(200, 'x')}}, &failure);
        _exit(written ? 1 : failure.empty() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: no reason given";
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"settings.ini"});
}

// The reason is the standard message for ENOTDIR, which a regular file used as a directory gives.
TEST_F(ProfileFileTest, SectionWriteUnderARegularFileGivesTheReason) {
    Put("plain file");
    std::string failure;
    EXPECT_FALSE(WriteProfileSection(path_ + "/x.ini", "S", {{"k", "v"}}, &failure));
    EXPECT_EQ(failure, std::generic_category().message(ENOTDIR));
    EXPECT_EQ(Get(), "plain file");
}

// With no write permission on the directory, the write reports false and the file keeps its old
// bytes.
TEST_F(ProfileFileTest, UnwritableDirectoryLeavesOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere; FullDiskLeavesOldFile covers the failure";
    }
    Put("[S]\nk=old\n");
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    EXPECT_FALSE(WriteProfileString(path_, "S", "k", "new"));
    // Restores the directory's permissions so TearDown's remove_all can delete its contents.
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Get(), "[S]\nk=old\n");
}

}  // namespace
}  // namespace brevink
