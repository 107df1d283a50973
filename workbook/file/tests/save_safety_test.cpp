// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The saves of the drill's marks, through the data source, against a failing disk and a hostile
// folder.
//
// Every file call of one update fails in turn, each way a dying disk, a full disk, a refused write,
// a short write or an interrupted call fails, while the drill adds a word to the forgotten-words
// list or removes it, on the sample workbook and on one written by another program (xlwt). The
// outcome the drill reports is always the file's truth: on success the file is exactly what a clean
// run saves, and the caption and field 8 show the change; on failure the file is byte for byte as
// before, and the caption and field 8 are unchanged. Either way nothing is left beside the workbook.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "core/control_names.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/forgotten_marking.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "workbook/file/file_io.h"
#include "workbook/file/write_lock.h"
#include "workbook/source/xls_data_source.h"

namespace velumin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using xls::io::Fault;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

struct Outcome {
  bool reported = false;   // what the drill shows: the caption was written
  Text error;              // the data source's last error
  std::vector<Text> told;  // the message boxes the drill showed
  Bytes file;
  Text field8;        // the drill's copy
  Text table_field8;  // the data source's table
  std::vector<fs::path> folder;
  std::vector<std::string> calls;  // every file call made, in order
};

constexpr char kSerial[] = "3";

struct Bench {
  fs::path dir;
  fs::path path;      // the workbook's real file
  fs::path opened{};  // the path the window opens, when it is not `path` (a link)

  // Writes `start` to the workbook, opens it as start-up does and runs the drill's handler on the
  // word kSerial, while `observer` sees every file call of the update.
  Outcome Once(void (*handler)(处理环境&), const Bytes& start, const Text& old_flag,
               const std::function<Fault(int, const char*)>& observer) {
    WriteFile(path, start);
    XlsDataSource source;
    const fs::path open = opened.empty() ? path : opened;
    EXPECT_TRUE(source.OpenWorkbook(Text(语句::连接串前缀) + Utf8ToText(Utf8(open)) + 语句::连接串后缀));
    return Mark(source, handler, old_flag, observer);
  }

  Outcome Mark(XlsDataSource& source, void (*handler)(处理环境&), const Text& old_flag,
               const std::function<Fault(int, const char*)>& observer = {}) {
    testing::FakeControls controls;
    testing::RecordingMessageBoxes boxes;
    程序状态 state;
    state.背默词表 = {{kSerial, "1", "", "", "", "", "", old_flag}};
    state.背默序号 = {std::stoi(kSerial)};  // the serial the drill fetched the row by
    state.当前位置 = 1;
    处理环境 env{state, controls, source, boxes};

    Outcome out;
    xls::io::ObserveCalls([&](int number, const char* call) {
      out.calls.push_back(call);
      return observer ? observer(number, call) : Fault::None;
    });
    handler(env);
    xls::io::ObserveCalls({});

    out.reported = !controls.writes.empty();
    for (const auto& box : boxes.boxes) out.told.push_back(box.text);
    out.error = source.LastError();
    if (fs::is_regular_file(path)) out.file = ReadFile(path);  // never a FIFO planted there
    out.field8 = state.背默词表[0][7];
    const RecordSetHandle h = source.Query(Text("select 易忘词库 from [sheet1$] where 序号 = ") + kSerial);
    out.table_field8 = ValueToText(source.ReadField(h, 1));
    source.CloseRecordSet(h);
    for (const auto& e : fs::directory_iterator(dir)) out.folder.push_back(e.path().filename());
    return out;
  }

  Outcome Once(void (*handler)(处理环境&), const Bytes& start, const Text& old_flag, int fail_at,
               Fault fault) {
    return Once(handler, start, old_flag,
                [=](int number, const char*) { return number == fail_at ? fault : Fault::None; });
  }
};

fs::path NewFolder(const char* prefix) {
  std::random_device random;
  fs::path dir;
  do dir = fs::temp_directory_path() / (prefix + std::to_string(random()));
  while (!fs::create_directory(dir));
  return dir;
}

const fs::path kSample(u8"" VELUMIN_SAMPLE_WORKBOOK);  // UTF-8: this file's narrow literals are GB18030

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::Io:
      return "EIO";
    case Fault::NoSpace:
      return "ENOSPC";
    case Fault::Access:
      return "EACCES";
    case Fault::Short:
      return "short";
    case Fault::Interrupted:
      return "EINTR";
    case Fault::NoLocks:
      return "ENOLCK";
    case Fault::Unsupported:
      return "EINVAL";
    case Fault::None:
      break;
  }
  return "none";
}

TEST(SaveFaults, EveryFailingCallLeavesTheReportedOutcomeTrue) {
  const fs::path dir = NewFolder("save-fault-");
  Bench run{dir, dir / fs::path(u8"新标准日本语初级词汇表.xls")};

  // UTF-8 literals: this file's narrow ones are GB18030.
  const std::pair<const char*, const char8_t*> workbooks[] = {{"sample", u8"" VELUMIN_SAMPLE_WORKBOOK},
                                                              {"xlwt", u8"" VELUMIN_XLWT_WORKBOOK}};
  const Fault faults[] = {Fault::Io, Fault::NoSpace, Fault::Access, Fault::Short, Fault::Interrupted};
  // Per fault kind and call: how many runs reported success and how many failure.
  std::map<std::pair<std::string, std::string>, std::pair<int, int>> table;
  int runs = 0;
  for (const auto& [name, source] : workbooks) {
    const Bytes original = ReadFile(fs::path(source));
    ASSERT_FALSE(original.empty()) << name;
    // The add starts from the workbook as it is, the remove from the word added by a clean run.
    const Outcome added = run.Once(加入易忘词库, original, "", 0, Fault::None);
    ASSERT_TRUE(added.reported) << name;
    if (runs == 0) {  // for the record: the calls of one update, in order
      std::printf("the file calls of one update:");
      for (std::size_t i = 0; i < added.calls.size(); ++i)
        std::printf(" %zu %s;", i + 1, added.calls[i].c_str());
      std::printf("\n");
    }
    ASSERT_NE(added.file, original);
    const struct {
      const char* what;
      void (*handler)(处理环境&);
      Bytes start;
      Text old_flag, new_flag;
    } ops[] = {{"add", 加入易忘词库, original, "", "1"}, {"remove", 删除易忘词库, added.file, "1", ""}};
    for (const auto& op : ops) {
      const Outcome clean = run.Once(op.handler, op.start, op.old_flag, 0, Fault::None);
      ASSERT_TRUE(clean.reported);
      ASSERT_EQ(clean.folder, std::vector<fs::path>{run.path.filename()});
      for (std::size_t n = 1; n <= clean.calls.size(); ++n) {
        for (const Fault fault : faults) {
          SCOPED_TRACE(std::string(name) + " " + op.what + ", call " + std::to_string(n) + " (" +
                       clean.calls[n - 1] + ") fails: " + FaultName(fault));
          const Outcome got = run.Once(op.handler, op.start, op.old_flag, static_cast<int>(n), fault);
          ++runs;
          auto& cell = table[{FaultName(fault), clean.calls[n - 1]}];
          (got.reported ? cell.first : cell.second)++;
          if (got.reported) {
            EXPECT_TRUE(got.told.empty());
            EXPECT_EQ(got.file, clean.file) << "success, but the file is not what a clean run saves";
            EXPECT_EQ(got.field8, op.new_flag);
            EXPECT_EQ(got.table_field8, op.new_flag);
          } else {
            // every failure is told, with the data source's reason
            ASSERT_EQ(got.told.size(), 1u);
            EXPECT_NE(got.error, "");
            EXPECT_NE(got.told[0].find(got.error), Text::npos);
            EXPECT_EQ(got.file, op.start) << "failure, but the file changed";
            EXPECT_EQ(got.field8, op.old_flag);
            EXPECT_EQ(got.table_field8, op.old_flag);
          }
          EXPECT_EQ(got.folder, std::vector<fs::path>{run.path.filename()})
              << "something was left beside the workbook";
          // Retried, these never fail an update.
          if (fault == Fault::Short || fault == Fault::Interrupted) {
            EXPECT_TRUE(got.reported);
          }
        }
      }
    }
  }
  fs::remove_all(dir);

  // The table for the record: fault, call, successes, failures.
  std::printf("%d runs\n%-8s %-16s %8s %8s\n", runs, "fault", "call", "success", "failure");
  for (const auto& [key, counts] : table)
    std::printf("%-8s %-16s %8d %8d\n", key.first.c_str(), key.second.c_str(), counts.first, counts.second);
}

// Where the file system keeps no locks (a network share without a lock service), the write lock and
// the temporary file's lock fail alike: the save is refused with the missing lock named, the
// workbook is untouched and no lock file stays.
TEST(SaveFaults, NoLocksRefusesTheSaveNamingTheMissingLock) {
  const fs::path dir = NewFolder("save-nolocks-");
  Bench run{dir, dir / fs::path(u8"新标准日本语初级词汇表.xls")};
  const Bytes original = ReadFile(kSample);
  for (const int nth : {1, 2}) {  // the write lock's, the temporary file's
    SCOPED_TRACE("lock call " + std::to_string(nth));
    int locks = 0;
    const Outcome got = run.Once(加入易忘词库, original, "", [&](int, const char* call) {
      return std::string(call) == "lock" && ++locks == nth ? Fault::NoLocks : Fault::None;
    });
    EXPECT_GE(locks, nth);
    EXPECT_FALSE(got.reported);
    EXPECT_NE(got.error.find("不支持文件锁"), Text::npos) << TextToUtf8(got.error);
    EXPECT_EQ(got.file, original);
    EXPECT_EQ(got.table_field8, "");
    EXPECT_EQ(got.folder, std::vector<fs::path>{run.path.filename()});
  }
  fs::remove_all(dir);
}

#ifndef _WIN32  // POSIX only: Wine makes no symbolic links and no FIFOs

// A second process that changes the folder on request, at the moment the test's hook names.
class Swapper {
 public:
  explicit Swapper(std::function<void(char)> swap) {
    if (pipe(ask_) != 0 || pipe(done_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ask_[1]);
      close(done_[0]);
      char what;
      while (read(ask_[0], &what, 1) == 1) {
        try {
          swap(what);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "the swap %c failed: %s\n", what, e.what());
          what = '!';
        }
        if (write(done_[1], &what, 1) != 1) break;
      }
      _exit(0);
    }
    close(ask_[0]);
    close(done_[1]);
  }
  ~Swapper() {
    close(ask_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
    close(done_[0]);
  }
  bool Swap(char what) {
    char ack = 0;
    return write(ask_[1], &what, 1) == 1 && read(done_[0], &ack, 1) == 1 && ack == what;
  }

 private:
  int ask_[2] = {-1, -1}, done_[2] = {-1, -1};
  pid_t child_ = -1;
};

// Another user swaps links in a shared folder at each point of the save in turn: the workbook is
// opened through link.xls, which leads to real/book.xls; secret/book.xls is someone's private file.
// The save never touches the private file, and either succeeds on the workbook the window opened
// or reports failure with it unchanged.
TEST(HostileFolder, ALinkSwappedAtAnyPointOfTheSaveNeverRedirectsIt) {
  const fs::path dir = NewFolder("link-swap-");
  const Bytes original = ReadFile(kSample);
  const Bytes secret = {'s', 's', 'h', '-', 'e', 'd', '2', '5', '5', '1',
                        '9', ' ', 'v', 'i', 'c', 't', 'i', 'm', '\n'};
  const fs::path real = dir / "real" / "book.xls", victim = dir / "secret" / "book.xls";
  auto reset = [&] {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "secret");
    WriteFile(victim, secret);
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/book.xls", dir / "link.xls");
  };
  // The swaps, each one rename of a prepared link, as an attacker makes them atomic:
  //  l: link.xls made to lead to the private file;
  //  f: the real file moved aside (to aside.xls) and a link to the private file put in its place;
  //  d: the real file's folder moved away and a link to the private folder put in its place.
  const char kinds[] = {'l', 'f', 'd'};
  Swapper swapper([&](char kind) {
    if (kind == 'l') {
      fs::create_symlink("secret/book.xls", dir / "swap");
      fs::rename(dir / "swap", dir / "link.xls");
    } else if (kind == 'f') {
      fs::create_symlink("../secret/book.xls", dir / "real" / "swap");
      fs::rename(real, dir / "real" / "aside.xls");
      fs::rename(dir / "real" / "swap", real);
    } else {
      fs::rename(dir / "real", dir / "real.old");
      fs::create_symlink("secret", dir / "real");
    }
  });

  Bench bench{dir, real, dir / "link.xls"};
  reset();
  const Outcome clean = bench.Once(加入易忘词库, original, "", {});
  ASSERT_TRUE(clean.reported);
  std::map<char, std::pair<int, int>> outcomes;
  for (const char kind : kinds) {
    for (std::size_t n = 1; n <= clean.calls.size() + 1; ++n) {
      SCOPED_TRACE(std::string("swap ") + kind + " before call " + std::to_string(n));
      reset();
      const Outcome got = bench.Once(加入易忘词库, original, "", [&](int number, const char*) {
        if (number == static_cast<int>(n)) {
          EXPECT_TRUE(swapper.Swap(kind));
        }
        return Fault::None;
      });
      if (n > clean.calls.size()) {  // after the whole update
        ASSERT_TRUE(swapper.Swap(kind));
      }
      EXPECT_EQ(ReadFile(victim), secret) << "the private file was written";
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim)));
      EXPECT_EQ(fs::status(victim).permissions() & fs::perms::mask,
                fs::perms::owner_read | fs::perms::owner_write);
      // Where the workbook that was opened now stands.
      const fs::path workbook = kind == 'd'   ? dir / "real.old" / "book.xls"
                                : kind == 'f' ? dir / "real" / "aside.xls"
                                              : real;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(workbook)));
      if (kind == 'f' && got.reported && ReadFile(workbook) == original) {
        // Moved aside between the last check and the rename: the rename replaced the planted
        // link itself, so the workbook's own name holds the change.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
        EXPECT_EQ(ReadFile(real), clean.file);
      } else {
        EXPECT_EQ(ReadFile(workbook), got.reported ? clean.file : original);
      }
      EXPECT_EQ(got.field8, got.reported ? "1" : "");
      auto& count = outcomes[kind];
      (got.reported ? count.first : count.second)++;
    }
  }
  fs::remove_all(dir);
  for (const auto& [kind, count] : outcomes)
    std::printf("swap %c at each of %zu points: %d saved on the opened workbook, %d refused\n", kind,
                clean.calls.size() + 1, count.first, count.second);
}

// A FIFO at the lock file's name or at the workbook's: a clear refusal within the lock's wait,
// never a hang, and the FIFO left as it is.
TEST(HostileFolder, AFifoAtEitherNameIsRefusedWithinTheWait) {
  const fs::path dir = NewFolder("fifo-");
  const fs::path path = dir / "book.xls";
  Bench bench{dir, path};
  const Bytes original = ReadFile(kSample);
  const struct {
    const char* what;
    std::function<void()> plant;
    fs::path fifo;
    const char8_t* refusal;  // how the message starts: the file's refusal, not the statement's
  } cases[] = {
      {"at the lock file's name, read-only",
       [&] { ASSERT_EQ(mkfifo(xls::WriteLockPath(path.string()).c_str(), 0444), 0); },
       xls::WriteLockPath(path.string()), u8"无法保存工作簿"},
      {"at the workbook's name, after it was opened",
       [&] {
         fs::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
       },
       path, u8"工作簿已被其他程序改动"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    WriteFile(path, original);
    XlsDataSource source;
    ASSERT_TRUE(source.OpenWorkbook(Text(语句::连接串前缀) + path.string() + 语句::连接串后缀));
    c.plant();
    const auto start = std::chrono::steady_clock::now();
    const Outcome got = bench.Mark(source, 加入易忘词库, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, xls::kWriteLockWait);
    EXPECT_FALSE(got.reported);
    const std::string said = TextToUtf8(got.error);
    EXPECT_EQ(said.rfind(reinterpret_cast<const char*>(c.refusal), 0), 0u) << said;
    std::printf("a FIFO %s: %s\n", c.what, said.c_str());
    EXPECT_EQ(got.field8, "");
    struct stat st;
    ASSERT_EQ(lstat(c.fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  // A FIFO at the workbook's name at start-up: the open is refused at once.
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  XlsDataSource source;
  EXPECT_FALSE(source.OpenWorkbook(Text(语句::连接串前缀) + path.string() + 语句::连接串后缀));
  EXPECT_FALSE(source.LastError().empty());
  std::printf("a FIFO at the workbook's name at start-up: %s\n", TextToUtf8(source.LastError()).c_str());
  fs::remove_all(dir);
}

#endif

}  // namespace
}  // namespace velumin
