/*
 * Checks the export path from base64 text to a file on disk, first its helpers and then the whole
 * call. An export is decoded, a save dialog is asked for a path, the bytes are written there, a
 * log line is added and the folder is remembered for the next dialog. The answer is the path, null
 * after a cancel, or an error that names the failed step. The fixture gives each test its own
 * temporary folder, to which TMPDIR points while the test runs, so the log and the exported files
 * can be checked exactly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <glib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/codec.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "platform/test_doubles.hpp"
#include "save/save_export.hpp"

namespace fs = std::filesystem;

namespace {

struct Base64Case {
  std::string input;
  std::string result;  // decoded bytes, or the error description
  bool ok;
};

// The last symbol of a short group may carry no stray bits. In "QUJDQR==" the group "QR" holds 16
// and 17, and 17 is 010001 in binary. One byte needs only the top two bits of the second symbol,
// so the low four must be zero, and "R" (82) is refused at offset 5.
TEST(Base64Decode, ExactResults) {
  // Offsets count from the start of the whole input, not of the group. When one symbol is left
  // over after the groups of four, a line feed there is reported before an earlier one:
  // "QUJD\nQUJ\n" has nine symbols and names offset 8, while "QUJD\nQUJD\n" has ten and names
  // offset 4.
  const Base64Case cases[] = {
      {"", "", true},
      {"QQ==", "A", true},
      {"QUI=", "AB", true},
      {"QUJD", "ABC", true},
      {"QUJDRA==", "ABCD", true},
      {"/w==", "\xff", true},
      {"+/+/", "\xfb\xff\xbf", true},
      // bad symbols: white space, URL-safe letters, "=" out of place
      {"QUJD\n", "Invalid symbol 10, offset 4.", false},
      {"QU\nJD", "Invalid symbol 10, offset 2.", false},
      {"QUJD\nQUJD\n", "Invalid symbol 10, offset 4.", false},
      {"QUJDQUJD\n", "Invalid symbol 10, offset 8.", false},
      {"QUJD\nQUJ\n", "Invalid symbol 10, offset 8.", false},
      {" QQ==", "Invalid symbol 32, offset 0.", false},
      {"QU-D", "Invalid symbol 45, offset 2.", false},
      {"QU_D", "Invalid symbol 95, offset 2.", false},
      {"Q===", "Invalid symbol 61, offset 1.", false},
      {"=QQQ", "Invalid symbol 61, offset 0.", false},
      {"QQ=A", "Invalid symbol 61, offset 2.", false},
      {"QQ==QQ==", "Invalid symbol 61, offset 2.", false},
      {"QUJD=", "Invalid symbol 61, offset 4.", false},
      {"QUJD====", "Invalid symbol 61, offset 4.", false},
      // a single symbol as the last group
      {"Q", "Invalid input length: 1", false},
      {"QUJDR", "Invalid input length: 5", false},
      // bits beyond the data in the last symbol
      {"QR==", "Invalid last symbol 82, offset 1.", false},
      {"QUJ=", "Invalid last symbol 74, offset 2.", false},
      {"QUJDQR==", "Invalid last symbol 82, offset 5.", false},
      // padding left out or short
      {"QQ", "Invalid padding", false},
      {"QUI", "Invalid padding", false},
      {"QQ=", "Invalid padding", false},
      {"QUJDRA", "Invalid padding", false},
  };
  for (const auto& c : cases) {
    auto r = mirel::base64_decode(c.input);
    // PrintToString escapes line feeds and raw bytes, so a failing input can be read in the test
    // output.
    ASSERT_EQ(r.ok(), c.ok) << "input " << testing::PrintToString(c.input) << (r ? "" : ": " + r.error());
    EXPECT_EQ(r ? r.value() : r.error(), c.result) << "input " << testing::PrintToString(c.input);
  }
}

TEST(Base64, EncodeRoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    std::string text = mirel::base64_encode(bytes);
    // Padding rounds the length up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters,
    // as in "QUJDRA==".
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    auto back = mirel::base64_decode(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), bytes);
    // 37 is odd, so i * 37 cut to one byte runs through all 256 values before it repeats. The
    // lengths from 0 to 299 therefore cover each remainder by three as well as each byte value.
    bytes.push_back(static_cast<char>(i * 37));
  }
  EXPECT_EQ(mirel::base64_encode("ABCD"), "QUJDRA==");
}

TEST(Utf8Lossy, ReplacesEachInvalidSubsequence) {
  EXPECT_EQ(mirel::utf8_lossy("caf\xc3\xa9"), "caf\xc3\xa9");
  // a literal is split where a hex escape ends
  // clang-format off
  EXPECT_EQ(mirel::utf8_lossy("a\xff" "b"), "a\xef\xbf\xbd" "b");
  // a truncated three-byte sequence is one replacement
  EXPECT_EQ(mirel::utf8_lossy("a\xe2\x82" "b"), "a\xef\xbf\xbd" "b");
  // clang-format on
  // encoded surrogates are invalid byte by byte after the lead
  EXPECT_EQ(mirel::utf8_lossy("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_TRUE(mirel::is_valid_utf8("\xf0\x9f\x98\x80"));
  // The pair c0 af is an overlong form of "/", which UTF-8 forbids even though its bit pattern
  // could be decoded.
  EXPECT_FALSE(mirel::is_valid_utf8("\xc0\xaf"));
}

// The extension is the text after the last dot and keeps its case, while the name is upper-cased
// by Unicode rules, so one letter can become two: "ß" turns into "SS". A name without a dot falls
// back to "bin", but a trailing dot gives an empty extension and no fallback.
TEST(ExportFileType, NamedAfterTheUpperCasedExtension) {
  struct Case {
    std::string filename, name, extension;
  } cases[] = {
      {"Report.docx", "DOCX", "docx"},
      {"Q1 report.final.docx", "DOCX", "docx"},
      {"Mixed.Docx", "DOCX", "Docx"},
      {"README", "BIN", "bin"},
      {"trailing.", "", ""},
      // a literal is split where a hex escape ends
      // clang-format off
      {"x.stra\xc3\x9f" "e", "STRASSE", "stra\xc3\x9f" "e"},
      // clang-format on
  };
  for (const auto& c : cases) {
    auto t = mirel::export_file_type(c.filename);
    EXPECT_EQ(t.name, c.name) << c.filename;
    EXPECT_EQ(t.extension, c.extension) << c.filename;
  }
}

// Both "/" and "\" end a folder part, so a Windows path is reduced to its last component on Linux
// too. Characters are removed whole: c2 85 is one control character of two bytes. The
// right-to-left override e2 80 ae goes because it would display "xcod.exe" reversed, as
// "exe.docx". If nothing usable is left, or only "..", the name becomes "export".
TEST(SuggestedExportName, LastComponentWithoutControlCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Report.docx", "Report.docx"},
      {"Bericht f\xc3\xbcr Q1.docx", "Bericht f\xc3\xbcr Q1.docx"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.docx", "evil.docx"},
      // a literal is split where a hex escape ends
      // clang-format off
      {"re\x01port\n.do\x7f" "cx", "report.docx"},
      {"a\xc2\x85" "b.docx", "ab.docx"},
      // clang-format on
      {"", "export"},
      {"folder/", "export"},
      {"\n\t", "export"},
      {"..", "export"},
      // bidirectional controls, zero-width characters, line and paragraph separators
      {"invoice\xe2\x80\xaexcod.exe", "invoicexcod.exe"},
      // a literal is split where a hex escape ends
      // clang-format off
      {"a\xe2\x80\x8b" "b\xe2\x80\x8c" "c\xe2\x80\x8d" "d\xe2\x81\xa0" "e\xef\xbb\xbf" "f.txt", "abcdef.txt"},
      {"l\xe2\x80\xa8" "p\xe2\x80\xa9" "r\xe2\x80\x8f" "i\xe2\x81\xa6" "j\xe2\x81\xa9" "k\xd8\x9c.md", "lprijk.md"},
      // clang-format on
      {"\xe2\x80\xae\xe2\x80\x8b", "export"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirel::suggested_export_name(c.in), c.out) << testing::PrintToString(c.in);
}

// The limit is 255 bytes, not characters, and the extension is set aside first. With ".docx" 250
// bytes remain: "x" and 124 two-byte characters take 249, and one more would need 251, so the
// result has 254 bytes. The 300-letter extension gets no such treatment, and that name is cut at 2
// + 253 = 255.
TEST(SuggestedExportName, LongNamesAreCutBetweenCharactersKeepingTheExtension) {
  const std::string e_acute = "\xc3\xa9";  // two bytes
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(300, 'a') + ".docx", std::string(250, 'a') + ".docx"},
      // 126 two-byte characters and "x" + ".docx": cut inside no character
      // one case to a line
      // clang-format off
      {"x" + [&] { std::string s; for (int i = 0; i < 200; ++i) s += e_acute; return s; }() + ".docx",
       "x" + [&] { std::string s; for (int i = 0; i < 124; ++i) s += e_acute; return s; }() + ".docx"},
      // clang-format on
      // an "extension" too long to be one is cut like the rest
      {"a." + std::string(300, 'b'), "a." + std::string(253, 'b')},
  };
  for (const auto& c : cases) {
    std::string got = mirel::suggested_export_name(c.in);
    EXPECT_EQ(got, c.out) << c.in.size();
    EXPECT_LE(got.size(), 255u);
    EXPECT_TRUE(mirel::is_valid_utf8(got));
  }
}

// Exports go to out_, while the remembered folder is stored under dir_/data. That keeps
// out_files() a list of what the export itself left behind.
class SaveExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/mirel-save-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The old value is copied into a string because the pointer from getenv may no longer hold it
    // after setenv.
    old_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    out_ = dir_ + "/out";
    fs::create_directory(out_);
  }
  void TearDown() override {
    setenv("TMPDIR", old_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // A file that does not exist reads as empty text. A check that log() is "" therefore also passes
  // when no log file was ever created.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string log() { return read(mirel::log_file_path()); }
  // Where the folder of the last export is remembered.
  std::string folder_file() const { return dir_ + "/data/export-folder"; }
  std::vector<std::string> out_files() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_, old_, out_;
};

TEST_F(SaveExportTest, WritesTheFileLogsAndAnswersThePath) {
  mirel::platform::FixedSaveDialog dialog(out_ + "/a.docx");
  auto r = mirel::save_export(dialog, "dir/Report.final.docx", "SGVsbG8=", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), mirel::Json(out_ + "/a.docx"));
  EXPECT_EQ(read(out_ + "/a.docx"), "Hello");
  auto req = dialog.last_request();
  ASSERT_TRUE(req);
  // The folder part "dir/" is dropped from the suggestion, and the filter follows the text after
  // the last dot, not "final.docx".
  EXPECT_EQ(req->suggested_name, "Report.final.docx");
  EXPECT_EQ(req->filter_name, "DOCX");
  EXPECT_EQ(req->filter_pattern, "*.docx");
  EXPECT_NE(log().find(" [export] wrote 5 bytes to " + out_ + "/a.docx\n"), std::string::npos) << log();
  // Listing the folder also shows that no helper file stays beside the export.
  EXPECT_EQ(out_files(), std::vector<std::string>{"a.docx"});
}

// Empty data is a valid export and not an error or a cancel. The name "empty" has no dot, which
// gives the "*.bin" filter.
TEST_F(SaveExportTest, EmptyDataWritesAnEmptyFile) {
  mirel::platform::FixedSaveDialog dialog(out_ + "/empty.bin");
  auto r = mirel::save_export(dialog, "empty", "", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(out_ + "/empty.bin"));
  EXPECT_EQ(fs::file_size(out_ + "/empty.bin"), 0u);
  EXPECT_EQ(dialog.last_request()->filter_pattern, "*.bin");
  EXPECT_NE(log().find("[export] wrote 0 bytes to "), std::string::npos);
}

// A cancel is a success whose value is null, so a caller can tell it from a failure. The recorded
// request proves that the dialog was really asked.
TEST_F(SaveExportTest, CancelAnswersNullAndWritesNothing) {
  mirel::platform::FixedSaveDialog dialog(std::nullopt);
  auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r.value().is_null());
  EXPECT_TRUE(dialog.last_request());
  EXPECT_TRUE(out_files().empty());
  EXPECT_EQ(log(), "");
}

// Decoding comes before the dialog, so a user is not asked for a place to put data that cannot be
// written.
TEST_F(SaveExportTest, BadBase64ShowsNoDialog) {
  mirel::platform::FixedSaveDialog dialog(out_ + "/a.docx");
  auto r = mirel::save_export(dialog, "Report.docx", "SGVs\nbG8=", folder_file());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "could not decode the export: Invalid symbol 10, offset 4.");
  EXPECT_FALSE(dialog.last_request());
  EXPECT_TRUE(out_files().empty());
}

// Fails outright, unlike a cancel, which is a successful result holding an empty optional. The
// export must keep the two apart.
class BrokenDialog final : public mirel::SaveDialog {
 public:
  mirel::Result<std::optional<std::string>> choose(const mirel::SaveRequest&) override {
    return mirel::fail("no display");
  }
};

TEST_F(SaveExportTest, ADialogThatCannotBeShownIsAnError) {
  BrokenDialog dialog;
  auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "could not show the save dialog: no display");
  EXPECT_EQ(log(), "");
}

TEST_F(SaveExportTest, ReplacesAnExistingFileAndFollowsLinks) {
  // The stream is a temporary that closes at the end of the statement, so the old text is on disk
  // before the export runs.
  std::ofstream(out_ + "/real.docx") << "old content that is longer";
  fs::create_symlink(out_ + "/real.docx", out_ + "/link.docx");
  mirel::platform::FixedSaveDialog dialog(out_ + "/link.docx");
  auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read(out_ + "/real.docx"), "Hello");
  EXPECT_TRUE(fs::is_symlink(out_ + "/link.docx"));
  // The link is still a link and the new bytes are in its target. Replacing the chosen path itself
  // with a new file would have turned the link into a plain file and left real.docx unchanged.
  EXPECT_EQ(out_files(), (std::vector<std::string>{"link.docx", "real.docx"}));
}

// The name has 250 + 5 = 255 bytes, the usual Linux limit for one path component. A temporary name
// made by adding a suffix to it would be too long to create.
TEST_F(SaveExportTest, ANameAtTheSystemLimitIsWritten) {
  std::string path = out_ + "/" + std::string(250, 'n') + ".docx";
  mirel::platform::FixedSaveDialog dialog(path);
  auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read(path), "Hello");
  EXPECT_EQ(out_files().size(), 1u);
}

// The system's error text and number reach the caller unchanged. A missing parent folder is not
// created, and a failed write leaves no log line.
TEST_F(SaveExportTest, WriteErrorsCarryTheSystemText) {
  struct Case {
    std::string path, error;
  } cases[] = {
      {out_ + "/missing/a.docx", "could not write the file: No such file or directory (os error 2)"},
      {out_, "could not write the file: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    mirel::platform::FixedSaveDialog dialog(c.path);
    auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(out_files().empty());
  EXPECT_EQ(log(), "");
}

TEST_F(SaveExportTest, AFailedWriteKeepsTheExistingFile) {
  std::ofstream(out_ + "/keep.docx") << "precious";
  // Writes beyond one 512-byte block fail with EFBIG instead of raising SIGXFSZ.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, which lets an ordinary process raise the
  // soft one again afterwards.
  small.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &small);
  mirel::platform::FixedSaveDialog dialog(out_ + "/keep.docx");
  // 4096 bytes cannot fit in 512, so the failure may come after part of the data was stored.
  // Writing straight into keep.docx would have destroyed its old content by then.
  auto r = mirel::save_export(dialog, "Report.docx", mirel::base64_encode(std::string(4096, 'x')), folder_file());
  // The limit and the handler are put back before the first assertion, since a failed ASSERT
  // leaves the function at once and would keep the limit for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "could not write the file: File too large (os error 27)");
  EXPECT_EQ(read(out_ + "/keep.docx"), "precious");
  EXPECT_EQ(out_files(), std::vector<std::string>{"keep.docx"});
  EXPECT_EQ(log(), "");
}

// A Linux file name is a string of bytes, but JSON text must be UTF-8. The file gets the byte ff,
// while the answer and the log show the replacement character, so the answered text does not name
// the file exactly.
TEST_F(SaveExportTest, APathThatIsNotUtf8IsWrittenExactlyAndShownLossily) {
  std::string path = out_ + "/r\xff.docx";
  mirel::platform::FixedSaveDialog dialog(path);
  auto r = mirel::save_export(dialog, "Report.docx", "SGVsbG8=", folder_file());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read(path), "Hello");
  std::string shown = out_ + "/r\xef\xbf\xbd.docx";
  EXPECT_EQ(r.value(), mirel::Json(shown));
  EXPECT_NE(log().find("[export] wrote 5 bytes to " + shown + "\n"), std::string::npos);
}

}  // namespace

TEST(ExportStartFolder, TheLastExportFolderThenDocumentsThenHome) {
  char tmpl[] = "/tmp/mirel-folders-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string last = dir + "/last", docs = dir + "/Documents", home = dir + "/home";
  for (const auto& d : {last, docs, home}) fs::create_directory(d);
  std::ofstream(dir + "/file") << "x";
  using mirel::export_start_folder;
  // All three folders exist here, so this line checks the order of preference alone. The lines
  // below take candidates away one at a time.
  EXPECT_EQ(export_start_folder(last, docs.c_str(), home.c_str()), last);
  // a remembered folder that is gone, is a file or is relative does not count
  EXPECT_EQ(export_start_folder(dir + "/gone", docs.c_str(), home.c_str()), docs);
  EXPECT_EQ(export_start_folder(dir + "/file", docs.c_str(), home.c_str()), docs);
  // A relative path would mean a different folder depending on the working directory.
  EXPECT_EQ(export_start_folder(std::string("last"), docs.c_str(), home.c_str()), docs);
  EXPECT_EQ(export_start_folder(std::nullopt, docs.c_str(), home.c_str()), docs);
  // no documents folder set, or set to one that does not exist
  EXPECT_EQ(export_start_folder(std::nullopt, nullptr, home.c_str()), home);
  EXPECT_EQ(export_start_folder(std::nullopt, (dir + "/none").c_str(), home.c_str()), home);
  // With no candidate left the result is empty text, not an error.
  EXPECT_EQ(export_start_folder(std::nullopt, nullptr, nullptr), "");
  fs::remove_all(dir);
}

TEST_F(SaveExportTest, TheNextDialogOpensWhereTheLastExportWasSaved) {
  mirel::platform::FixedSaveDialog first(out_ + "/a.docx");
  ASSERT_TRUE(mirel::save_export(first, "Report.docx", "SGVsbG8=", folder_file()));
  // the first opens in the documents folder or the home folder, whichever exists
  const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // The documents folder differs between machines and may be unset, so the expected value is
  // computed from the same GLib calls and not written out.
  EXPECT_EQ(first.last_request()->folder, mirel::export_start_folder(std::nullopt, docs, g_get_home_dir()));
  // The file holds the bare path, with no line break after it.
  EXPECT_EQ(read(folder_file()), out_);

  mirel::platform::FixedSaveDialog cancelled(std::nullopt);
  ASSERT_TRUE(mirel::save_export(cancelled, "Next.docx", "SGVsbG8=", folder_file()));
  EXPECT_EQ(cancelled.last_request()->folder, out_);
  EXPECT_EQ(cancelled.last_request()->suggested_name, "Next.docx");
  EXPECT_EQ(read(folder_file()), out_);  // a cancel changes nothing

  // a folder removed since is not offered
  fs::create_directory(out_ + "/sub");
  mirel::platform::FixedSaveDialog into_sub(out_ + "/sub/b.docx");
  ASSERT_TRUE(mirel::save_export(into_sub, "B.docx", "SGVsbG8=", folder_file()));
  fs::remove_all(out_ + "/sub");
  mirel::platform::FixedSaveDialog after(std::nullopt);
  ASSERT_TRUE(mirel::save_export(after, "C.docx", "SGVsbG8=", folder_file()));
  // The test says only which folder must not be offered, since the fallback depends on the
  // machine.
  EXPECT_NE(after.last_request()->folder, out_ + "/sub");
}

// Holds its answer until released, as a user would with the dialog open.
class WaitingDialog final : public mirel::SaveDialog {
 public:
  mirel::Result<std::optional<std::string>> choose(const mirel::SaveRequest&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is set under the mutex and read by the wait predicates, so a notification sent
    // before the other side starts waiting is not lost. Both directions share one condition
    // variable.
    open_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
    return std::optional<std::string>();
  }
  void wait_open() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  // Neither flag is ever reset, so an object can hold back one dialog only: after release() a
  // further choose() would return at once.
  bool open_ = false, released_ = false;
};

TEST_F(SaveExportTest, OneSaveDialogAtATime) {
  WaitingDialog dialog;
  std::optional<mirel::Result<mirel::Json>> first;
  std::thread t([&] { first = mirel::save_export(dialog, "A.docx", "SGVsbG8=", folder_file()); });
  // Without this wait the second export might start first, and the test would check the wrong one.
  dialog.wait_open();
  mirel::platform::FixedSaveDialog other(out_ + "/b.docx");
  auto second = mirel::save_export(other, "B.docx", "SGVsbG8=", folder_file());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "could not show the save dialog: another save dialog is open");
  // The second export is refused at once and does not queue: its dialog is never asked, and the
  // first stays open.
  EXPECT_FALSE(other.last_request());
  EXPECT_TRUE(out_files().empty());
  dialog.release();
  t.join();
  // After the join the thread's write to first is visible here. The check covers both layers: the
  // optional was filled, and the result in it is a success.
  ASSERT_TRUE(first && *first);
  EXPECT_TRUE(first->value().is_null());
  // once it is answered the next may open
  ASSERT_TRUE(mirel::save_export(other, "B.docx", "SGVsbG8=", folder_file()));
  EXPECT_EQ(out_files(), std::vector<std::string>{"b.docx"});
}
