// Every file call of one update fails in turn, each way a dying disk, a full disk, a refused write,
// a short write or an interrupted call fails, while the drill adds a word to the forgotten-words
// list or removes it, on the sample workbook and on one written by another program (xlwt). The
// outcome the drill reports is always the file's truth: on success the file is exactly what a clean
// run saves, and the caption and field 8 show the change; on failure the file is byte for byte as
// before, and the caption and field 8 are unchanged. Either way nothing is left beside the workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "core/conversions.h"
#include "core/control_names.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/forgotten_marking.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "workbook/file/file_io.h"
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
  bool reported = false;  // what the drill shows: the caption was written
  Bytes file;
  Text field8;            // the drill's copy
  Text table_field8;      // the data source's table
  std::vector<fs::path> folder;
  std::vector<std::string> calls;  // every file call made, in order
};

constexpr char kSerial[] = "3";

struct Bench {
  fs::path dir;
  fs::path path;

  Outcome Once(void (*handler)(处理环境&), const Bytes& start, const Text& old_flag, int fail_at, Fault fault) {
    WriteFile(path, start);
    XlsDataSource source;
    EXPECT_TRUE(source.OpenWorkbook(Text(语句::连接串前缀) + Utf8ToText(Utf8(path)) + 语句::连接串后缀));
    testing::FakeControls controls;
    testing::RecordingMessageBoxes boxes;
    程序状态 state;
    state.背默词表 = {{kSerial, "1", "", "", "", "", "", old_flag}};
    state.当前位置 = 1;
    处理环境 env{state, controls, source, boxes};

    Outcome out;
    xls::io::ObserveCalls([&](int number, const char* call) {
      out.calls.push_back(call);
      return number == fail_at ? fault : Fault::None;
    });
    handler(env);
    xls::io::ObserveCalls({});

    out.reported = !controls.writes.empty();
    out.file = ReadFile(path);
    out.field8 = state.背默词表[0][7];
    const RecordSetHandle h = source.Query(Text("select 易忘词库 from [sheet1$] where 序号 = ") + kSerial);
    out.table_field8 = ValueToText(source.ReadField(h, 1));
    source.CloseRecordSet(h);
    for (const auto& e : fs::directory_iterator(dir)) out.folder.push_back(e.path().filename());
    return out;
  }
};

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::Io: return "EIO";
    case Fault::NoSpace: return "ENOSPC";
    case Fault::Access: return "EACCES";
    case Fault::Short: return "short";
    case Fault::Interrupted: return "EINTR";
    case Fault::None: break;
  }
  return "none";
}

TEST(SaveFaults, EveryFailingCallLeavesTheReportedOutcomeTrue) {
  std::random_device random;
  fs::path dir;
  do dir = fs::temp_directory_path() / ("save-fault-" + std::to_string(random()));
  while (!fs::create_directory(dir));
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
      for (std::size_t i = 0; i < added.calls.size(); ++i) std::printf(" %zu %s;", i + 1, added.calls[i].c_str());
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
          SCOPED_TRACE(std::string(name) + " " + op.what + ", call " + std::to_string(n) + " (" + clean.calls[n - 1] +
                       ") fails: " + FaultName(fault));
          const Outcome got = run.Once(op.handler, op.start, op.old_flag, static_cast<int>(n), fault);
          ++runs;
          auto& cell = table[{FaultName(fault), clean.calls[n - 1]}];
          (got.reported ? cell.first : cell.second)++;
          if (got.reported) {
            EXPECT_EQ(got.file, clean.file) << "success, but the file is not what a clean run saves";
            EXPECT_EQ(got.field8, op.new_flag);
            EXPECT_EQ(got.table_field8, op.new_flag);
          } else {
            EXPECT_EQ(got.file, op.start) << "failure, but the file changed";
            EXPECT_EQ(got.field8, op.old_flag);
            EXPECT_EQ(got.table_field8, op.old_flag);
          }
          EXPECT_EQ(got.folder, std::vector<fs::path>{run.path.filename()}) << "something was left beside the workbook";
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

}  // namespace
}  // namespace velumin
