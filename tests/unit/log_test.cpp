/*
 * Checks the log file, the cleaning of its messages and the build value in its start line. The
 * file tests share a fixture that points TMPDIR at a fresh directory, so the log path falls inside
 * it and the tests can write, reset and read the file back without touching a real log. The text
 * tests need no file: they compare log_message_text's output with exact strings. The build value
 * is tested on a temporary file whose modification time is set by hand.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/log.hpp"

namespace {

// Gives each test its own log directory through TMPDIR. The variable belongs to the whole process,
// so tests using this fixture cannot run in parallel threads.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mirel-log-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    old_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("TMPDIR", old_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  std::string contents() {
    std::ifstream in(mirel::log_file_path());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_, old_;
};

TEST_F(LogTest, LinesAreTimeSpaceMessageNewline) {
  mirel::reset_log_file();
  mirel::append_log_line(mirel::start_line("123", false));
  mirel::append_log_line("");
  mirel::log_web_line("");
  mirel::log_web_line("hello");
  // The space is matched apart from the message, so a line with an empty message, such as "123 ",
  // still matches and yields "".
  std::regex line(R"((\d+) (.*))");
  std::istringstream in(contents());
  std::vector<std::string> messages;
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    messages.push_back(m[2]);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"--- mirel started (v0.1.0, built 123, debug=false) ---", "", "[web] ",
                                                "[web] hello"}));
  // getline also accepts a last line with no newline, so the loop above cannot notice one missing.
  EXPECT_EQ(contents().back(), '\n');
}

TEST_F(LogTest, FileIsPrivateAndRestartedEachRun) {
  mirel::append_log_line("old run");
  mirel::reset_log_file();
  mirel::append_log_line("new run");
  EXPECT_EQ(contents().find("old run"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(mirel::log_file_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, SymlinkedLogFileIsNotFollowed) {
  std::string target = dir_ + "/elsewhere";
  // Creates the empty target first; file_size below would throw if it did not exist.
  std::ofstream(target) << "";
  mirel::reset_log_file();
  // symlink fails if the path already exists, so this also needs the reset before it to leave no
  // file there.
  ASSERT_EQ(symlink(target.c_str(), mirel::log_file_path().c_str()), 0);
  mirel::append_log_line("x");
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST(LogText, EscapesControlCharactersAndHidesSecrets) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The bytes E2 80 A6 are the ellipsis that stands for hidden text. A session value ends at the
  // next &, so x=1 stays, and a user part is sought only before the path, so the @ in /p@q stays.
  // C1 characters are matched as whole UTF-8 sequences: C2 9B is escaped, but the 9B ending E2 80
  // 9B is left alone.
  const Case cases[] = {
      {"a\nb\r\nc", "a\\nb\\r\\nc"},
      {"[net] POST /invitations/tok123/accept -> 200", "[net] POST /invitations/\xE2\x80\xA6/accept -> 200"},
      {"[net] GET /public/shares/abc", "[net] GET /public/shares/\xE2\x80\xA6"},
      {"[sync] connecting to ws://h/sync?session=s%201&x=1",
       "[sync] connecting to ws://h/sync?session=\xE2\x80\xA6&x=1"},
      {"[net] captured a signing key for session abc", "[net] captured a signing key for session \xE2\x80\xA6"},
      {"[net] GET /me", "[net] GET /me"},
      // every other control character, C0, DEL and C1, as \u00XX
      {"[web] \x1b[2J\x1b]0;title\x07", "[web] \\u001b[2J\\u001b]0;title\\u0007"},
      {"tab\tbs\bdel\x7f", "tab\\u0009bs\\u0008del\\u007f"},
      {"csi \xc2\x9b"
       "31m nel \xc2\x85 nbsp \xc2\xa0 \xe2\x80\x9b",
       "csi \\u009b31m nel \\u0085 nbsp \xc2\xa0 \xe2\x80\x9b"},
      // user parts of addresses are credentials
      {"[sync] connecting to ws://user:pass@127.0.0.1:9401/sync?session=abc",
       "[sync] connecting to ws://\xE2\x80\xA6@127.0.0.1:9401/sync?session=\xE2\x80\xA6"},
      {"a https://u@h/p@q and http://x:y@z", "a https://\xE2\x80\xA6@h/p@q and http://\xE2\x80\xA6@z"},
      {"mail me@example.com at https://h/x", "mail me@example.com at https://h/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(mirel::log_message_text(c.in), c.out) << c.in;
  // The length of 9 is given because a plain C string would end at the NUL: six characters of
  // "[web] ", then a, NUL and b.
  EXPECT_EQ(mirel::log_message_text(std::string("[web] a\0b", 9)), "[web] a\\u0000b");
}

TEST(BuiltValue, FromExecutableTime) {
  EXPECT_EQ(mirel::built_value(std::nullopt), "unknown");
  EXPECT_EQ(mirel::built_value(std::string("/no/such/file")), "unknown");
  char tmpl[] = "/tmp/mirel-built-XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  // The second entry is the modification time. Zero is a valid time and must give "0", while the
  // negative one below gives "unknown".
  struct timespec times[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tmpl, times, 0), 0);
  EXPECT_EQ(mirel::built_value(std::string(tmpl)), "0");
  times[1].tv_sec = -5;
  ASSERT_EQ(utimensat(AT_FDCWD, tmpl, times, 0), 0);
  EXPECT_EQ(mirel::built_value(std::string(tmpl)), "unknown");
  unlink(tmpl);
}

}  // namespace
