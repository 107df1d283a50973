// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/cfb/compound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "workbook/cfb/cfb_format.h"
#include "workbook/cfb/sector_chains.h"
#include "workbook/file/whole_file.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Streams = std::vector<std::pair<std::string, Bytes>>;

// Directory of sample workbooks. Samples() lists only its .xls files, and the sample tests stop
// with an ASSERT when it holds none.
const fs::path kSamples = VELUMIN_XLS_SAMPLES;
// Python helper run through RunOle. Only its "list" and "preserved" commands are used here.
const fs::path kScript = fs::path(VELUMIN_CFB_TEST_DIR) / "ole_check.py";

// Reflected CRC-32 with polynomial 0xEDB88320 and all-ones initial value and final XOR. It must
// agree with the CRC the helper prints so both maps compare as text. Empty input gives 0, since
// ~0xFFFFFFFF is 0.
std::uint32_t Crc32(const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : data) {
    crc ^= b;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only for odd values, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Spells each byte as two lowercase hex digits, so "AB" becomes "4142". Names with control bytes
// or UTF-8 then compare as plain map keys with the helper's output.
std::string Hex(const std::string& s) {
  std::string out;
  char buf[3];
  for (const unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// Deterministic bytes from mt19937: the same size and seed always give the same bytes. A shorter
// pattern is a prefix of a longer one with the same seed, so tests rebuild expected content
// instead of storing it.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  // Only the low 8 bits of each 32-bit draw are kept.
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

// olefile (Debian's python3-olefile) as the independent reader: in the Linux build only, since the
// Windows build's tests run under Wine without Python.
#ifdef _WIN32
constexpr bool kOlefile = false;
#else
constexpr bool kOlefile = true;
#endif
// Runs the olefile helper; returns its exit status and output.
std::pair<int, std::string> RunOle(const std::vector<std::string>& args) {
  const testing::ProgramResult result = testing::RunPython(kScript, args);
  return {result.exit_code, result.output};
}

// What olefile sees: hex name -> "size crc".
std::map<std::string, std::string> OleStreams(const fs::path& file, bool nested = false) {
  // With nested set, the extra "all" argument also lists streams inside storages, as paths such as
  // "Stor/A" (hex-encoded like every name).
  const auto [status, out] = RunOle(nested ? std::vector<std::string>{"list", file.string(), "all"}
                                           : std::vector<std::string>{"list", file.string()});
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> streams;
  std::istringstream lines(out);
  std::string name, size, crc;
  while (lines >> name >> size >> crc) streams[name] = size + " " + crc;
  return streams;
}

// What we see, in the same form.
std::map<std::string, std::string> OurStreams(const CompoundFile& cf) {
  std::map<std::string, std::string> streams;
  for (const std::string& name : cf.StreamNames()) {
    const Bytes data = cf.ReadStream(name);
    // Size and CRC are written as decimal text, the same key and value form as OleStreams, so the
    // two maps compare with ==.
    streams[Hex(name)] = std::to_string(data.size()) + " " + std::to_string(Crc32(data));
  }
  return streams;
}

using velumin::testing::TempDir;

std::vector<fs::path> Samples() {
  std::vector<fs::path> files;
  // A missing directory yields an empty list rather than an error. Sorting fixes the order so
  // traces and failures repeat from run to run.
  if (fs::is_directory(kSamples))
    for (const auto& e : fs::directory_iterator(kSamples))
      if (e.path().extension() == ".xls") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // Reads four bytes little-endian. The top byte is cast to uint32 first because b[at + 3]
  // promotes to int, and shifting that left by 24 could reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  // Writes v as four little-endian bytes starting at offset at. There is no bounds check, so
  // callers must pass offsets inside the buffer.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Runs f and returns the code of the XlsError it throws; any other exception propagates. When
// nothing is thrown, ADD_FAILURE fails the test even if the caller expected Io.
XlsErrorCode ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const XlsError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no XlsError thrown";
  return XlsErrorCode::Io;
}

// Parses and reads every stream, as a user of the container would.
void ReadAll(const Bytes& bytes) {
  // Reading each stream walks its sector chain, so damage in any chain surfaces here, not only
  // what Parse itself meets.
  const CompoundFile cf = CompoundFile::Parse(bytes);
  for (const std::string& name : cf.StreamNames()) cf.ReadStream(name);
}

// ---------------------------------------------------------------------------------------------

TEST(CompoundFileBuild, OlefileReadsWhatWeWrite) {
  TempDir dir;
  // The cases cover: no streams, one large stream, and 4096 and 4095 bytes on each side of the
  // cut-off. They also cover an empty stream, 64 and 65 bytes (one 64-byte mini sector and two),
  // and 200000 bytes beside a control-character name and a non-ASCII name.
  const std::vector<Streams> cases = {
      {},
      {{"Workbook", Pattern(10000, 1)}},
      {{"Workbook", Pattern(4096, 2)},
       {"\x05SummaryInformation", Pattern(4095, 3)}},  // both sides of the cut-off
      {{"Workbook", Bytes{}}, {"a", Pattern(1, 4)}, {"B", Pattern(64, 5)}, {"c", Pattern(65, 6)}},
      {{"Workbook", Pattern(200000, 7)}, {"\x01CompObj", Pattern(73, 8)}, {"名前", Pattern(5000, 9)}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes file = CompoundFile::Build(cases[i]);
    const fs::path path = dir / ("built" + std::to_string(i) + ".xls");
    WriteWholeFile(path, file);
    std::map<std::string, std::string> expected;
    // Expected sizes and CRCs come from the input, so each reader is checked against what was
    // asked for, not only against the other.
    for (const auto& [name, data] : cases[i])
      expected[Hex(name)] = std::to_string(data.size()) + " " + std::to_string(Crc32(data));
    if (kOlefile) {
      EXPECT_EQ(OleStreams(path), expected);
    }
    const CompoundFile cf = CompoundFile::Parse(file);
    EXPECT_EQ(OurStreams(cf), expected);
    // Built files are version 3; the tests below locate their sectors with 512-byte arithmetic.
    EXPECT_EQ(cf.version(), 3);
  }
}

TEST(CompoundFileBuild, ManyStreamsFormAValidTree) {
  // 37 names: an incomplete balanced tree, found by name in both readers.
  Streams streams;
  // 7919 and 1000 share no factor, so the 37 names are distinct but scrambled: i = 1 gives "s919",
  // i = 2 gives "s838". Sizes 100 to 136 are all under the cut-off.
  for (int i = 0; i < 37; ++i)
    streams.emplace_back(std::string("s").append(std::to_string(i * 7919 % 1000)), Pattern(100 + i, i));
  TempDir dir;
  WriteWholeFile(dir / "many.xls", CompoundFile::Build(streams));
  const CompoundFile cf = CompoundFile::Parse(ReadWholeFile(dir / "many.xls"));
  EXPECT_EQ(cf.StreamNames().size(), streams.size());
  for (const auto& [name, data] : streams) {
    EXPECT_TRUE(cf.HasStream(name));
    EXPECT_EQ(cf.ReadStream(name), data);
  }
  EXPECT_TRUE(cf.HasStream("S0"));  // names compare case-insensitively
  // "s" is a prefix of every name but not a name itself, so lookup matches whole names only.
  EXPECT_FALSE(cf.HasStream("s"));
  if (kOlefile) {
    EXPECT_EQ(OleStreams(dir / "many.xls"), OurStreams(cf));
  }
}

TEST(CompoundFileBuild, RefusesBadNames) {
  // Refused with Unsupported: an empty name, a 32-character name (a directory entry holds 31
  // UTF-16 units beside its terminator), and two names equal but for case.
  EXPECT_EQ(ErrorOf([] { CompoundFile::Build({{"", {}}}); }), XlsErrorCode::Unsupported);
  EXPECT_EQ(ErrorOf([] { CompoundFile::Build({{std::string(32, 'x'), {}}}); }), XlsErrorCode::Unsupported);
  EXPECT_EQ(ErrorOf([] { CompoundFile::Build({{"Book", {}}, {"BOOK", {}}}); }), XlsErrorCode::Unsupported);
}

// ---------------------------------------------------------------------------------------------

TEST(CompoundFileSamples, StreamsMatchOlefile) {
  const auto samples = Samples();
  // An empty or missing sample directory fails here instead of passing with nothing checked.
  ASSERT_FALSE(samples.empty()) << "no samples in " << kSamples;
  for (const fs::path& file : samples) {
    SCOPED_TRACE(file.filename().string());
    const CompoundFile cf = CompoundFile::Parse(ReadWholeFile(file));
    EXPECT_TRUE(cf.HasStream("Workbook"));
    if (kOlefile) {
      EXPECT_EQ(OurStreams(cf), OleStreams(file));
    }
  }
}

// A stream read in place is the very bytes ReadStream copies; one whose sectors do not follow one
// another, or that lives in the mini stream, is not offered in place.
TEST(CompoundFileRead, StreamsInPlaceAreTheSameBytes) {
  int in_place = 0;
  for (const fs::path& file : Samples()) {
    SCOPED_TRACE(file.filename().string());
    const CompoundFile cf = CompoundFile::Parse(ReadWholeFile(file));
    if (const auto view = cf.StreamInPlace("Workbook")) {
      EXPECT_EQ(Bytes(view->begin(), view->end()), cf.ReadStream("Workbook"));
      ++in_place;
    }
  }
  // At least one sample must keep Workbook in consecutive sectors, or the in-place path would go
  // untested.
  EXPECT_GT(in_place, 0);
  const CompoundFile built = CompoundFile::Parse(CompoundFile::Build(
      {{"Workbook", Pattern(5000, 1)}, {"Other", Pattern(5000, 2)}, {"Small", Pattern(100, 3)}}));
  ASSERT_TRUE(built.StreamInPlace("Workbook"));
  EXPECT_EQ(Bytes(built.StreamInPlace("Workbook")->begin(), built.StreamInPlace("Workbook")->end()),
            Pattern(5000, 1));
  EXPECT_FALSE(built.StreamInPlace("Small"));
  // Grown past Other: its new sectors come after Other's.
  const CompoundFile grown = CompoundFile::Parse(built.WithStreamReplaced("Workbook", Pattern(12000, 4)));
  EXPECT_FALSE(grown.StreamInPlace("Workbook"));
  EXPECT_EQ(grown.ReadStream("Workbook"), Pattern(12000, 4));
  // An unknown name throws rather than giving an empty view.
  EXPECT_THROW(built.StreamInPlace("Missing"), XlsError);
}

// The read-back of a replaced stream compares it where it lies, sector by sector: it must tell the
// very bytes from one changed byte, a byte short or over, in a regular stream and a mini stream.
TEST(CompoundFileRead, EntryComparedInPlaceTellsEveryDifference) {
  const Bytes file = CompoundFile::Build({{"Workbook", Pattern(5000, 1)}, {"Small", Pattern(100, 3)}});
  cfb::Parsed parsed;
  // Works below CompoundFile, on the parsed header and directory, so that EntryHolds and ReadEntry
  // can be called on one entry.
  cfb::ParseInPlace(file, parsed);
  const cfb::ChainReader reader(file, parsed);
  for (const auto& [name, content] : Streams{{"Workbook", Pattern(5000, 1)}, {"Small", Pattern(100, 3)}}) {
    SCOPED_TRACE(name);
    std::uint32_t index = 0;
    ASSERT_TRUE(cfb::FindRootStream(parsed, name, &index));
    const cfb::DirEntry& entry = parsed.entries[index];
    EXPECT_TRUE(reader.EntryHolds(entry, content, "stream"));
    EXPECT_EQ(reader.ReadEntry(entry, "stream"), content);
    // Flips the low bit at the first, middle and last byte. The last byte lies in a partly filled
    // sector: 5000 leaves 392 bytes in its last 512-byte sector, and 100 leaves 36 in its last
    // 64-byte mini sector.
    for (const std::size_t at : {std::size_t{0}, content.size() / 2, content.size() - 1}) {
      Bytes changed = content;
      changed[at] ^= 1;
      EXPECT_FALSE(reader.EntryHolds(entry, changed, "stream")) << at;
    }
    // A copy one byte short and one byte longer must also be refused, so matching a prefix is not
    // enough.
    EXPECT_FALSE(reader.EntryHolds(entry, Bytes(content.begin(), content.end() - 1), "stream"));
    Bytes longer = content;
    longer.push_back(0);
    EXPECT_FALSE(reader.EntryHolds(entry, longer, "stream"));
  }
}

// Replaces the Workbook stream and checks the result with olefile: it opens, the stream reads
// back exactly and every other stream, directory entry and header field kept its bytes in place.
void CheckReplacement(const fs::path& original, const Bytes& content, const TempDir& dir) {
  const Bytes before = ReadWholeFile(original);
  const CompoundFile cf = CompoundFile::Parse(before);
  // The result goes to replaced.xls in dir and the original stays as it was, so callers can check
  // several contents against the same file.
  const Bytes after = cf.WithStreamReplaced("Workbook", content);
  const fs::path out = dir / "replaced.xls";
  WriteWholeFile(out, after);

  if (kOlefile) {
    auto expected = OleStreams(original);
    // Only the Workbook line may change in what the helper lists; every other stream keeps its
    // size and CRC.
    expected[Hex("Workbook")] = std::to_string(content.size()) + " " + std::to_string(Crc32(content));
    EXPECT_EQ(OleStreams(out), expected);
    // A nonzero status from "preserved" fails the test and prints the helper's report.
    const auto [status, report] = RunOle({"preserved", original.string(), out.string(), "Workbook"});
    EXPECT_EQ(status, 0) << report;
  }
  // Runs in both builds, so the Windows build still checks the round trip through Parse.
  EXPECT_EQ(CompoundFile::Parse(after).ReadStream("Workbook"), content);
}

TEST(CompoundFileReplace, GrowAndShrinkWorkbookOfEverySample) {
  const auto samples = Samples();
  ASSERT_FALSE(samples.empty()) << "no samples in " << kSamples;
  TempDir dir;
  for (const fs::path& file : samples) {
    const Bytes workbook = CompoundFile::Parse(ReadWholeFile(file)).ReadStream("Workbook");
    // Grown a little, grown past several sectors, same size changed, shrunk, shrunk below the
    // mini-stream cut-off, exactly at the cut-off, and emptied.
    const std::vector<std::size_t> sizes = {workbook.size() + 1,
                                            workbook.size() + 20000,
                                            workbook.size(),
                                            workbook.size() / 2 + 1,
                                            1000,
                                            4096,
                                            4095,
                                            0};
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(file.filename().string() + " -> " + std::to_string(size));
      Bytes content = workbook;
      // Growth pads with 0x5A. Flipping the middle byte makes even the same-size case differ from
      // the original. The empty case skips the flip because it has no middle byte.
      content.resize(size, 0x5A);
      if (!content.empty()) content[content.size() / 2] ^= 0xFF;
      CheckReplacement(file, content, dir);
    }
  }
}

TEST(CompoundFileReplace, RepeatedEditsDoNotBloatTheFile) {
  const Bytes original = CompoundFile::Build({{"Workbook", Pattern(20000, 1)}, {"Other", Pattern(9000, 2)}});
  Bytes file = original;
  for (int i = 0; i < 50; ++i) {
    // 20000 bytes fill 40 sectors of 512 and 21000 fill 42, so every edit moves the stream's end
    // across sector boundaries.
    const std::size_t size = i % 2 ? 20000 : 21000;  // crosses sector boundaries both ways
    file = CompoundFile::Parse(file).WithStreamReplaced("Workbook", Pattern(size, 100 + i));
  }
  // At most four sectors over the original after 50 edits: freed sectors must be reused, not
  // appended each time.
  EXPECT_LE(file.size(), original.size() + 4 * 512);
  const CompoundFile cf = CompoundFile::Parse(file);
  // The last pass has i = 49, which is odd, so the stream holds 20000 bytes with seed 149.
  EXPECT_EQ(cf.ReadStream("Workbook"), Pattern(20000, 149));
  EXPECT_EQ(cf.ReadStream("Other"), Pattern(9000, 2));
}

TEST(CompoundFileReplace, MiniStreamGrowsAndReusesFreeMiniSectors) {
  TempDir dir;
  const fs::path path = dir / "mini.xls";
  WriteWholeFile(path, CompoundFile::Build({{"Workbook", Pattern(300, 1)}, {"Small", Pattern(3000, 2)}}));
  // Mini to mini with growth, then shrink, then grow again into the freed mini sectors.
  for (const std::size_t size : {3500, 100, 3000, 4500, 10}) {
    SCOPED_TRACE(size);
    // Each round first checks a replacement of the current file. It then writes a different one
    // (seed 7) back to path, so the next round starts from the edited file.
    CheckReplacement(path, Pattern(size, static_cast<std::uint32_t>(size)), dir);
    WriteWholeFile(path,
                   CompoundFile::Parse(ReadWholeFile(path)).WithStreamReplaced("Workbook", Pattern(size, 7)));
  }
}

TEST(CompoundFileReplace, MiniStreamIsCreatedWhenTheFileHasNone) {
  TempDir dir;
  const fs::path path = dir / "nomini.xls";
  WriteWholeFile(path, CompoundFile::Build({{"Workbook", Pattern(10000, 1)}, {"Other", Pattern(5000, 2)}}));
  const Bytes original = ReadWholeFile(path);
  // Header offset 60 holds the first mini FAT sector, and end-of-chain means there is none. Both
  // streams are above the cut-off, so Build made no mini stream.
  ASSERT_EQ(Get32(original, 60), 0xFFFFFFFEu);  // no mini FAT yet
  // 100 bytes fall under the cut-off, so this replacement must create the mini FAT and mini
  // stream. The empty case then checks a zero-length Workbook in the same file.
  CheckReplacement(path, Pattern(100, 3), dir);
  CheckReplacement(path, Bytes{}, dir);
}

TEST(CompoundFileReplace, GrowthPastTheHeaderAllocationIndex) {
  // 109 FAT sectors describe about 7 MB; growing past that needs a DIFAT sector.
  TempDir dir;
  const fs::path path = dir / "big.xls";
  // 109 FAT sectors of 128 entries cover 13952 sectors of 512 bytes, 7,143,424 bytes, so 7,000,000
  // still fits the header's list.
  WriteWholeFile(path, CompoundFile::Build({{"Workbook", Pattern(7'000'000, 1)},
                                            {"\x05SummaryInformation", Pattern(400, 2)}}));
  // 9,000,000 bytes take 17,579 sectors, which need at least 138 FAT sectors, more than the 109
  // the header lists.
  const Bytes grown = Pattern(9'000'000, 3);
  CheckReplacement(path, grown, dir);
  // CheckReplacement wrote its result elsewhere, so this replaces the original again to inspect
  // the new header directly.
  const Bytes after = CompoundFile::Parse(ReadWholeFile(path)).WithStreamReplaced("Workbook", grown);
  // Header offset 72 counts DIFAT sectors. One DIFAT sector lists up to 127 more FAT sectors,
  // enough for the roughly 29 beyond 109.
  EXPECT_EQ(Get32(after, 72), 1u);  // one DIFAT sector now
  // And a built file that needs DIFAT from the start.
  WriteWholeFile(dir / "bigger.xls", CompoundFile::Build({{"Workbook", grown}}));
  if (kOlefile) {
    EXPECT_EQ(OleStreams(dir / "bigger.xls")[Hex("Workbook")], "9000000 " + std::to_string(Crc32(grown)));
  }
}

TEST(CompoundFileReplace, UnknownStreamAndSharedSectorsAreRefused) {
  Bytes file = CompoundFile::Build({{"Workbook", Pattern(5000, 1)}, {"Other", Pattern(5000, 2)}});
  const CompoundFile cf = CompoundFile::Parse(file);
  // A missing stream gives NoWorkbookStream from both replacing and reading.
  EXPECT_EQ(ErrorOf([&] { cf.WithStreamReplaced("Book", Bytes(10)); }), XlsErrorCode::NoWorkbookStream);
  EXPECT_EQ(ErrorOf([&] { cf.ReadStream("Book"); }), XlsErrorCode::NoWorkbookStream);

  // Point Other at the Workbook's chain: both read, but changing one would change the other.
  const std::size_t dir_at = 512 + 512 * Get32(file, 48);
  std::size_t workbook_entry = 0, other_entry = 0;
  // Starts one entry in, skipping the root entry. It checks the other three 128-byte entries of
  // the first directory sector by the low byte of each name's first UTF-16 unit.
  for (std::size_t e = dir_at + 128; e < dir_at + 512; e += 128) {
    if (file[e] == 'W') workbook_entry = e;
    if (file[e] == 'O') other_entry = e;
  }
  ASSERT_TRUE(workbook_entry && other_entry);
  // Offset 116 of an entry is its start sector. Other keeps its own size of 5000, equal to
  // Workbook's, so both read the same bytes.
  Put32(file, other_entry + 116, Get32(file, workbook_entry + 116));
  const CompoundFile shared = CompoundFile::Parse(file);
  EXPECT_EQ(shared.ReadStream("Other"), shared.ReadStream("Workbook"));
  // Replacing Workbook would rewrite sectors that Other also reads, so it is refused as Corrupt.
  EXPECT_EQ(ErrorOf([&] { shared.WithStreamReplaced("Workbook", Bytes(6000)); }), XlsErrorCode::Corrupt);
}

// A built file turned into one with a storage: "Stor" (the tree's top, between "A" and "Workbook")
// becomes a storage whose only child is "A".
Bytes WithNestedStream(const Bytes& nested_data) {
  Bytes f = CompoundFile::Build({{"A", nested_data}, {"Stor", {}}, {"Workbook", Pattern(9000, 2)}});
  // Same directory arithmetic as above: sector n at 512 + 512 * n.
  const std::size_t dir = 512 + 512 * static_cast<std::size_t>(Get32(f, 48));
  std::size_t a = 0, stor = 0;
  for (std::size_t e = dir + 128; e < dir + 512; e += 128) {
    if (f[e] == 'A') a = e;
    if (f[e] == 'S') stor = e;
  }
  EXPECT_TRUE(a && stor);
  // Offset 68 is the left sibling. An entry's index is its byte distance from the directory start
  // divided by 128.
  EXPECT_EQ(Get32(f, stor + 68), (a - dir) / 128);  // A hangs left of Stor
  f[stor + 66] = 1;                                 // storage
  // Stor's left link is cleared and A becomes its child at offset 76, so A leaves the root level.
  // Stor's start sector is zeroed.
  Put32(f, stor + 68, 0xFFFFFFFF);
  Put32(f, stor + 76, static_cast<std::uint32_t>((a - dir) / 128));
  Put32(f, stor + 116, 0);
  return f;
}

TEST(CompoundFileReplace, NestedStreamsKeepTheirBytes) {
  TempDir dir;
  for (const std::size_t nested_size : {5000, 700}) {  // in normal sectors and in the mini stream
    SCOPED_TRACE(nested_size);
    const Bytes nested = Pattern(nested_size, 9);
    const fs::path path = dir / "nested.xls";
    WriteWholeFile(path, WithNestedStream(nested));
    const CompoundFile cf = CompoundFile::Parse(ReadWholeFile(path));
    // A now hangs under Stor, so only Workbook is listed at the root.
    EXPECT_EQ(cf.StreamNames(), std::vector<std::string>{"Workbook"});
    // Workbook first grows into more sectors, then drops under the cut-off into the mini stream,
    // where the 700-byte nested A also lives.
    for (const std::size_t size : {20000, 3000, 100}) {
      const Bytes content = Pattern(size, 3);
      WriteWholeFile(dir / "out.xls", cf.WithStreamReplaced("Workbook", content));
      EXPECT_EQ(CompoundFile::Parse(ReadWholeFile(dir / "out.xls")).ReadStream("Workbook"), content);
      // Without the helper, only the read-back above is checked.
      if (!kOlefile) continue;
      auto ole = OleStreams(dir / "out.xls", true);
      // A must keep its size and CRC after every replacement, including when Workbook moves into
      // or out of the mini stream.
      EXPECT_EQ(ole[Hex("Stor/A")], std::to_string(nested_size) + " " + std::to_string(Crc32(nested)));
      EXPECT_EQ(ole[Hex("Workbook")], std::to_string(size) + " " + std::to_string(Crc32(content)));
      const auto [status, report] =
          RunOle({"preserved", path.string(), (dir / "out.xls").string(), "Workbook"});
      EXPECT_EQ(status, 0) << report;
    }
  }
  // The nested stream overlapping the Workbook: refused. A broken tree under the storage: refused.
  Bytes shared = WithNestedStream(Pattern(5000, 9));
  const std::size_t d = 512 + 512 * static_cast<std::size_t>(Get32(shared, 48));
  std::size_t a = 0, w = 0;
  for (std::size_t e = d + 128; e < d + 512; e += 128) {
    if (shared[e] == 'A') a = e;
    if (shared[e] == 'W') w = e;
  }
  // The copy is taken before A's start changes, so looped carries only the self-loop set below.
  Bytes looped = shared;
  // A now starts on Workbook's first sector, so replacing Workbook would change A too.
  Put32(shared, a + 116, Get32(shared, w + 116));
  EXPECT_EQ(ErrorOf([&] { CompoundFile::Parse(shared).WithStreamReplaced("Workbook", Bytes(100)); }),
            XlsErrorCode::Corrupt);
  // A's left sibling now points to A itself, a loop inside Stor's subtree.
  Put32(looped, a + 68, static_cast<std::uint32_t>((a - d) / 128));
  const CompoundFile damaged = CompoundFile::Parse(looped);  // the root level still reads
  EXPECT_EQ(damaged.ReadStream("Workbook"), Pattern(9000, 2));
  // Reading the root level still works, yet replacing refuses with Unsupported rather than
  // Corrupt.
  EXPECT_EQ(ErrorOf([&] { damaged.WithStreamReplaced("Workbook", Bytes(100)); }), XlsErrorCode::Unsupported);
}

// ---------------------------------------------------------------------------------------------
// Version 4: 4096-byte sectors, written by hand.

Bytes MakeVersion4(const Bytes& workbook, const Bytes& small) {
  constexpr std::size_t ss = 4096;
  // Rounds up, so 10000 bytes need 3 sectors of 4096.
  const std::size_t wb_sectors = (workbook.size() + ss - 1) / ss;
  // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4.. Workbook.
  Bytes f(ss * (5 + wb_sectors), 0);
  const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  // Header fields: offset 24 minor version, 26 major version 4, 28 byte-order mark, 30 sector
  // shift 12 (2^12 = 4096), 32 mini sector shift 6 (64 bytes).
  f[24] = 0x3E;
  f[26] = 4;
  f[28] = 0xFE, f[29] = 0xFF;
  f[30] = 12;
  f[32] = 6;
  Put32(f, 40, 1);  // directory sectors, counted in version 4
  // Offsets 44 to 68 set: one FAT sector, directory at sector 1, cut-off 4096, mini FAT at sector
  // 2 with one sector, and no DIFAT (end-of-chain).
  Put32(f, 44, 1);
  Put32(f, 48, 1);
  Put32(f, 56, 4096);
  Put32(f, 60, 2);
  Put32(f, 64, 1);
  Put32(f, 68, 0xFFFFFFFE);
  // The header's FAT list names sector 0 first; the other 108 slots are free.
  for (int i = 0; i < 109; ++i) Put32(f, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  // Sector s starts after the 4096-byte header, at 4096 * (s + 1).
  auto sector = [&](std::size_t s) { return ss * (s + 1); };
  for (std::size_t i = 0; i < ss / 4; ++i) Put32(f, sector(0) + 4 * i, 0xFFFFFFFF);
  // FAT entry 0 marks sector 0 as a FAT sector. The directory, mini FAT and mini stream each take
  // one sector, so entries 1 to 3 end their chains at once.
  Put32(f, sector(0), 0xFFFFFFFD);
  Put32(f, sector(0) + 4, 0xFFFFFFFE);
  Put32(f, sector(0) + 8, 0xFFFFFFFE);
  Put32(f, sector(0) + 12, 0xFFFFFFFE);
  // Links 4 to 5 to 6 and so on; for 3 sectors, entries 4, 5 and 6 hold 5, 6 and end-of-chain.
  for (std::size_t i = 0; i < wb_sectors; ++i)
    Put32(f, sector(0) + 4 * (4 + i), i + 1 < wb_sectors ? 5 + i : 0xFFFFFFFE);
  // 64-byte mini sectors: 700 bytes need 11, chained 0 to 10 in the mini FAT.
  const std::size_t small_minis = (small.size() + 63) / 64;
  for (std::size_t i = 0; i < ss / 4; ++i) Put32(f, sector(2) + 4 * i, 0xFFFFFFFF);
  for (std::size_t i = 0; i < small_minis; ++i)
    Put32(f, sector(2) + 4 * i, i + 1 < small_minis ? i + 1 : 0xFFFFFFFE);
  // Small starts at mini sector 0, the start of the mini stream in sector 3, so it must fit that
  // one 4096-byte sector.
  std::memcpy(f.data() + sector(3), small.data(), small.size());
  std::memcpy(f.data() + sector(4), workbook.data(), workbook.size());
  // Writes one 128-byte directory entry. Each name character goes in as its low byte with a zero
  // high byte, so names must be ASCII. The length counts the terminator, in bytes.
  auto entry = [&](std::size_t i, const std::u16string& name, std::uint8_t type, std::uint32_t left,
                   std::uint32_t right, std::uint32_t child, std::uint32_t start, std::uint64_t size) {
    const std::size_t e = sector(1) + 128 * i;
    for (std::size_t k = 0; k < name.size(); ++k) f[e + 2 * k] = static_cast<std::uint8_t>(name[k]);
    f[e + 64] = static_cast<std::uint8_t>(2 * (name.size() + 1));
    f[e + 66] = type;
    f[e + 67] = 1;
    Put32(f, e + 68, left);
    Put32(f, e + 72, right);
    Put32(f, e + 76, child);
    Put32(f, e + 116, start);
    Put32(f, e + 120, static_cast<std::uint32_t>(size));
    Put32(f, e + 124, static_cast<std::uint32_t>(size >> 32));
  };
  // All 32 entries of the directory sector start empty with no links; the three used ones are
  // overwritten after.
  for (std::size_t i = 0; i < 32; ++i) entry(i, u"", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
  // Root (type 5) has entry 1 as child, and its mini stream fills sector 3. Workbook (type 2) has
  // Small as its left sibling.
  entry(0, u"Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, ss);
  entry(1, u"Workbook", 2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, workbook.size());
  entry(2, u"Small", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, small.size());
  return f;
}

TEST(CompoundFileVersion4, ReadsAndReplaces) {
  TempDir dir;
  const Bytes workbook = Pattern(10000, 1);
  const Bytes small = Pattern(700, 2);
  const fs::path path = dir / "v4.xls";
  WriteWholeFile(path, MakeVersion4(workbook, small));
  const CompoundFile cf = CompoundFile::Parse(ReadWholeFile(path));
  EXPECT_EQ(cf.version(), 4);
  EXPECT_EQ(cf.ReadStream("Workbook"), workbook);
  EXPECT_EQ(cf.ReadStream("Small"), small);
  if (kOlefile) {
    EXPECT_EQ(OurStreams(cf), OleStreams(path));
  }
  // 30000 grows and 9000 shrinks in 4096-byte sectors, 5000 stays above the cut-off, and 2000
  // moves Workbook into the mini stream beside Small.
  for (const std::size_t size : {30000, 9000, 5000, 2000}) {
    SCOPED_TRACE(size);
    CheckReplacement(path, Pattern(size, static_cast<std::uint32_t>(size)), dir);
  }

  // A 64-bit size near 2^64 is a size no chain holds, not a few sectors after wrapping around.
  Bytes huge = MakeVersion4(workbook, small);
  // Directory sector 1 starts at 4096 * 2, entry 1 is 128 bytes in, and its size field is 120
  // bytes into the entry.
  const std::size_t workbook_size = 4096 * 2 + 128 + 120;  // directory sector 1, entry 1
  // All eight size bytes set gives 2^64 - 1.
  for (std::size_t i = 0; i < 8; ++i) huge[workbook_size + i] = 0xFF;
  const CompoundFile bad = CompoundFile::Parse(huge);
  EXPECT_EQ(ErrorOf([&] { bad.ReadStream("Workbook"); }), XlsErrorCode::Corrupt);
  EXPECT_EQ(ErrorOf([&] { bad.StreamInPlace("Workbook"); }), XlsErrorCode::Corrupt);
  // Only Workbook's entry is damaged, so Small still reads.
  EXPECT_EQ(bad.ReadStream("Small"), small);
}

// ---------------------------------------------------------------------------------------------
// Bad input: each gives its own error and never a crash.

TEST(CompoundFileBadInput, NotACompoundFile) {
  // Empty input has its own code, separate from short or foreign input.
  EXPECT_EQ(ErrorOf([] { CompoundFile::Parse(Bytes{}); }), XlsErrorCode::Empty);
  // 600 zero bytes of padding make the input longer than a 512-byte header, so it is refused for
  // its content, not its length.
  const std::string zip = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(600, '\0');
  EXPECT_EQ(ErrorOf([&] { CompoundFile::Parse(Bytes(zip.begin(), zip.end())); }),
            XlsErrorCode::NotCompoundFile);
  const std::string csv = "序号,所属课文,假名\n1,1,わたし\n";
  EXPECT_EQ(ErrorOf([&] { CompoundFile::Parse(Bytes(csv.begin(), csv.end())); }),
            XlsErrorCode::NotCompoundFile);
  // 2000 bytes, all 0xD0: long enough for a header, but not the signature.
  EXPECT_EQ(ErrorOf([] { CompoundFile::Parse(Bytes(2000, 0xD0)); }), XlsErrorCode::NotCompoundFile);
}

TEST(CompoundFileBadInput, TruncatedFiles) {
  auto files = Samples();
  TempDir dir;
  WriteWholeFile(dir / "big.xls",
                 CompoundFile::Build({{"Workbook", Pattern(60000, 1)}, {"Small", Pattern(900, 2)}}));
  files.push_back(dir / "big.xls");
  for (const fs::path& file : files) {
    const Bytes whole = ReadWholeFile(file);
    // Fixed cuts fall inside the 8-byte signature, inside the header, exactly at its end, just
    // past it, and at a quarter and half of the file; each must give Truncated.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{300}, std::size_t{512},
                                  std::size_t{520}, whole.size() / 4, whole.size() / 2}) {
      SCOPED_TRACE(file.filename().string() + " cut at " + std::to_string(cut));
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(ErrorOf([&] { ReadAll(part); }), XlsErrorCode::Truncated);
    }
    // Any cut: an error of the right kind, or every stream complete as before.
    const CompoundFile full = CompoundFile::Parse(whole);
    // A step of 97 shares no factor with 512, so cuts land at many different offsets within
    // sectors.
    for (std::size_t cut = 512; cut < whole.size(); cut += 97) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      try {
        const CompoundFile cf = CompoundFile::Parse(part);
        for (const std::string& name : cf.StreamNames())
          EXPECT_EQ(cf.ReadStream(name), full.ReadStream(name));
      } catch (const XlsError& e) {
        EXPECT_TRUE(e.code() == XlsErrorCode::Truncated || e.code() == XlsErrorCode::Corrupt)
            << file << " cut at " << cut << ": " << e.what();
      }
    }
  }
}

// A small built file and the positions its tests corrupt.
struct Fixture {
  // Workbook at 5000 bytes takes ten consecutive regular sectors; Small at 300 bytes takes five
  // mini sectors.
  Bytes bytes = CompoundFile::Build({{"Workbook", Pattern(5000, 1)}, {"Small", Pattern(300, 2)}});
  // Version 3 offset of sector s, after the 512-byte header.
  std::size_t Sector(std::uint32_t s) const { return 512 + 512 * static_cast<std::size_t>(s); }
  // Offset 76 is the first slot of the header's FAT list; in a file this small that one sector
  // holds every link.
  std::size_t Fat() const { return Sector(Get32(bytes, 76)); }
  // Scans all four entries of the first directory sector, the root included, by first name byte.
  // With no match, the test fails and the directory start is returned so callers still get an
  // in-range offset.
  std::size_t Entry(char first) const {
    const std::size_t dir = Sector(Get32(bytes, 48));
    for (std::size_t e = dir; e < dir + 512; e += 128)
      if (bytes[e] == static_cast<std::uint8_t>(first)) return e;
    ADD_FAILURE() << "no entry " << first;
    return dir;
  }
  std::uint32_t Start(char first) const { return Get32(bytes, Entry(first) + 116); }
};

TEST(CompoundFileBadInput, BrokenStructures) {
  // Each case applies its damage to a fresh Fixture and gives the code ReadAll must then throw.
  // The FAT cases rely on Workbook's sectors being consecutive, so Start('W') + 3 is its fourth
  // sector.
  const struct {
    const char* what;
    std::function<void(Fixture&)> damage;
    XlsErrorCode code;
  } cases[] = {
      {"cyclic FAT chain",
       [](Fixture& f) { Put32(f.bytes, f.Fat() + 4 * (f.Start('W') + 3), f.Start('W') + 1); },
       XlsErrorCode::Corrupt},
      {"chain that ends early",
       [](Fixture& f) { Put32(f.bytes, f.Fat() + 4 * (f.Start('W') + 3), 0xFFFFFFFE); },
       XlsErrorCode::Corrupt},
      {"chain into a free sector number past the end",
       [](Fixture& f) { Put32(f.bytes, f.Fat() + 4 * (f.Start('W') + 3), 100); }, XlsErrorCode::Corrupt},
      {"start sector past the allocation table",
       [](Fixture& f) { Put32(f.bytes, f.Entry('W') + 116, 0x00FFFFF0); }, XlsErrorCode::Corrupt},
      {"special sector number as a link",
       [](Fixture& f) { Put32(f.bytes, f.Fat() + 4 * f.Start('W'), 0xFFFFFFFD); }, XlsErrorCode::Corrupt},
      {"directory loop through the root", [](Fixture& f) { Put32(f.bytes, f.Entry('W') + 68, 0); },
       XlsErrorCode::Corrupt},
      {"directory loop to itself",
       [](Fixture& f) {
         // Workbook's own index goes into its right sibling at offset 72, so the tree points back
         // at itself.
         const std::size_t w = f.Entry('W');
         const std::size_t dir = f.Sector(Get32(f.bytes, 48));
         Put32(f.bytes, w + 72, static_cast<std::uint32_t>((w - dir) / 128));
       },
       XlsErrorCode::Corrupt},
      {"directory link past the last entry", [](Fixture& f) { Put32(f.bytes, f.Entry('W') + 68, 4000); },
       XlsErrorCode::Corrupt},
      {"no root entry", [](Fixture& f) { f.bytes[f.Entry('R') + 66] = 1; }, XlsErrorCode::Corrupt},
      {"mini stream pointing outside", [](Fixture& f) { Put32(f.bytes, f.Entry('S') + 116, 40); },
       XlsErrorCode::Corrupt},
      {"mini chain loops",
       [](Fixture& f) {
         // Small's five mini sectors chain in order, so linking its third back to its first closes
         // a loop.
         const std::size_t minifat = f.Sector(Get32(f.bytes, 60));
         const std::uint32_t s = f.Start('S');
         Put32(f.bytes, minifat + 4 * (s + 2), s);
       },
       XlsErrorCode::Corrupt},
      {"allocation table sector past the end", [](Fixture& f) { Put32(f.bytes, 76, 0x00FFFFF0); },
       XlsErrorCode::Corrupt},
      {"allocation table count that lies", [](Fixture& f) { Put32(f.bytes, 44, 0x7FFFFFFF); },
       XlsErrorCode::Corrupt},
      {"directory start past the end", [](Fixture& f) { Put32(f.bytes, 48, 0x0FFFFFFF); },
       XlsErrorCode::Corrupt},
      {"unknown version", [](Fixture& f) { f.bytes[26] = 5; }, XlsErrorCode::Corrupt},
      {"sector size that does not fit the version", [](Fixture& f) { f.bytes[30] = 12; },
       XlsErrorCode::Corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Fixture per case keeps one case's damage from reaching the next.
    Fixture f;
    ReadAll(f.bytes);  // intact before the damage
    c.damage(f);
    EXPECT_EQ(ErrorOf([&] { ReadAll(f.bytes); }), c.code);
  }
}

TEST(CompoundFileBadInput, VersionThreeIgnoresTheUpperHalfOfTheSize) {
  Fixture f;
  // Offset 124 is the high half of the 64-bit size. In version 3 only the low half counts, so
  // these values must not change what is read.
  Put32(f.bytes, f.Entry('W') + 124, 0xDEADBEEF);
  Put32(f.bytes, f.Entry('S') + 124, 0x00000001);
  const CompoundFile cf = CompoundFile::Parse(f.bytes);
  EXPECT_EQ(cf.ReadStream("Workbook"), Pattern(5000, 1));
  EXPECT_EQ(cf.ReadStream("Small"), Pattern(300, 2));
  // Replacing writes a clean size and keeps the other entry's bytes.
  const CompoundFile after = CompoundFile::Parse(cf.WithStreamReplaced("Workbook", Pattern(6000, 3)));
  EXPECT_EQ(after.ReadStream("Workbook"), Pattern(6000, 3));
  EXPECT_EQ(after.ReadStream("Small"), Pattern(300, 2));
}

}  // namespace
}  // namespace velumin::xls
