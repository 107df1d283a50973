// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Replacing one stream of a compound file: its sectors reused where they fit, new ones appended, every
// other byte kept; the result read back before it is handed out.
#include <algorithm>
#include <cstring>

#include "workbook/cfb/cfb_format.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/cfb/sector_chains.h"

namespace velumin::xls {

using namespace cfb;

namespace {

class Editor {
 public:
  Editor(std::span<const std::uint8_t> bytes, const Parsed& p)
      : p_(p),
        reader_(bytes, p),
        out_(bytes.begin(), bytes.end()),
        fat_(p.fat),
        fat_sectors_(p.fat_sectors),
        difat_sectors_(p.difat_sectors),
        minifat_(p.minifat),
        minifat_sectors_(p.minifat_sectors),
        mini_sectors_(p.mini_sectors),
        mini_size_(p.mini_size),
        ss_(p.sector_size),
        eps_(p.EntriesPerSector()) {
    sector_count_ = CeilDiv(out_.size() - p.header_size, ss_);
  }

  std::vector<std::uint8_t> Replace(std::uint32_t index, std::span<const std::uint8_t> content) {
    const DirEntry& e = p_.entries[index];
    MarkOwners(index);

    // The stream's current sectors (normal or mini), with any unused tail it still owns.
    std::vector<std::uint32_t> own_normal;
    std::vector<std::uint32_t> own_mini;
    if (e.size >= kMiniCutoff) {
      own_normal = reader_.Walk(e.start, CeilDiv(e.size, ss_), ChainReader::Tail::Lenient, "stream");
      Claim(own_normal, CeilDiv(e.size, ss_));
    } else if (e.size > 0) {
      own_mini = reader_.WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), true, "stream");
      ClaimMini(own_mini, CeilDiv(e.size, kMiniSectorSize));
    }

    std::uint32_t start = kEndOfChain;
    const std::uint64_t size = content.size();
    if (size >= kMiniCutoff) {
      const std::uint64_t n = CeilDiv(size, ss_);
      std::vector<std::uint32_t> chain(
          own_normal.begin(),
          own_normal.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, own_normal.size())));
      while (chain.size() < n) chain.push_back(AppendSector());
      for (std::size_t i = 0; i < own_normal.size(); ++i)
        if (i >= chain.size()) Free(own_normal[i]);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        fat_[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
        const std::size_t from = i * ss_;
        WriteSector(chain[i], 0, content.subspan(from, std::min<std::size_t>(ss_, size - from)), ss_);
      }
      for (const std::uint32_t m : own_mini) minifat_[m] = kFreeSect;
      start = chain.front();
    } else {
      for (const std::uint32_t s : own_normal) Free(s);
      const std::uint64_t n = CeilDiv(size, kMiniSectorSize);
      std::vector<std::uint32_t> chain(
          own_mini.begin(),
          own_mini.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, own_mini.size())));
      // Free mini sectors inside the mini stream are taken before it grows.
      for (std::uint32_t m = 0;
           chain.size() < n && m < minifat_.size() && (m + 1ull) * kMiniSectorSize <= mini_size_; ++m)
        if (minifat_[m] == kFreeSect && mini_owner_[m] == 0) {
          mini_owner_[m] = 1;
          chain.push_back(m);
        }
      while (chain.size() < n) chain.push_back(AppendMiniSector());
      for (std::size_t i = 0; i < own_mini.size(); ++i)
        if (i >= chain.size()) minifat_[own_mini[i]] = kFreeSect;
      for (std::size_t i = 0; i < chain.size(); ++i) {
        minifat_[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
        const std::size_t from = i * kMiniSectorSize;
        const std::uint64_t pos = static_cast<std::uint64_t>(chain[i]) * kMiniSectorSize;
        WriteSector(mini_sectors_[pos / ss_], pos % ss_,
                    content.subspan(from, std::min<std::size_t>(kMiniSectorSize, size - from)),
                    kMiniSectorSize);
      }
      if (!chain.empty()) start = chain.front();
    }

    WriteEntry(index, start, size);
    Finish();
    return std::move(out_);
  }

 private:
  // Claims every sector (and mini sector) that something other than the replaced stream needs.
  // A sector claimed twice means two parts of the file overlap: writing one would change the other.
  void MarkOwners(std::uint32_t index) {
    if (p_.nested_tree_damaged)
      Fail(XlsErrorCode::Unsupported,
           "part of the directory is damaged: cannot tell whose sectors are whose");
    owner_.assign(sector_count_, 0);
    mini_owner_.assign(std::max<std::uint64_t>(minifat_.size(), CeilDiv(mini_size_, kMiniSectorSize)), 0);
    for (const auto* table : {&p_.fat_sectors, &p_.difat_sectors, &p_.dir_sectors, &p_.minifat_sectors}) {
      std::vector<std::uint32_t> sectors = *table;
      Claim(sectors, sectors.size());
    }
    Claim(mini_sectors_, CeilDiv(mini_size_, ss_));
    for (const std::uint32_t i : p_.all_streams) {
      const DirEntry& e = p_.entries[i];
      if (i == index || e.size == 0) continue;
      std::vector<std::uint32_t> chain;
      const bool mini = e.size < kMiniCutoff;
      try {
        chain = mini ? reader_.WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), false, "stream")
                     : reader_.Walk(e.start, CeilDiv(e.size, ss_), ChainReader::Tail::Stop, "stream");
      } catch (const XlsError&) {
        continue;  // a stream that cannot be read now has nothing to keep
      }
      if (mini)
        ClaimMini(chain, chain.size());
      else
        Claim(chain, chain.size());
    }
  }

  // Claims the sectors of a chain; the first `needed` must be free of claims, a clash further on
  // cuts the chain there (an unused tail is not worth refusing for).
  void Claim(std::vector<std::uint32_t>& chain, std::uint64_t needed) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (owner_[chain[i]]) {
        if (i < needed) Fail(XlsErrorCode::Corrupt, "two parts of the file share a sector");
        chain.resize(i);
        break;
      }
      owner_[chain[i]] = 1;
    }
  }

  // The mini-sector counterpart of ClaimAll, for the replaced stream's own chain.
  void ClaimMini(std::vector<std::uint32_t>& chain, std::uint64_t needed) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (mini_owner_[chain[i]]) {
        if (i < needed) Fail(XlsErrorCode::Corrupt, "two streams share a mini sector");
        chain.resize(i);
        break;
      }
      mini_owner_[chain[i]] = 1;
    }
  }

  void Free(std::uint32_t s) {
    fat_[s] = kFreeSect;
    freed_.push_back(s);
  }

  std::uint8_t* SectorData(std::uint32_t s) {
    const std::uint64_t end = p_.SectorOffset(s) + ss_;
    if (out_.size() < end) out_.resize(end, 0);  // a last sector cut short gets its full size
    return out_.data() + p_.SectorOffset(s);
  }

  // Writes data at offset in sector s and zero-fills up to `span` bytes.
  void WriteSector(std::uint32_t s, std::size_t offset, std::span<const std::uint8_t> data,
                   std::size_t span) {
    std::uint8_t* q = SectorData(s) + offset;
    std::memcpy(q, data.data(), data.size());
    std::memset(q + data.size(), 0, span - data.size());
  }

  std::uint32_t NewSectorId() {
    if (sector_count_ >= kMaxRegSect)
      Fail(XlsErrorCode::Unsupported, "the file would grow past its size limit");
    const auto s = static_cast<std::uint32_t>(sector_count_++);
    out_.resize(p_.header_size + sector_count_ * ss_, 0);
    owner_.push_back(1);
    return s;
  }

  // Grows the FAT (and its index) until every sector of the file has an entry.
  void CoverWithFat() {
    std::vector<std::uint32_t> new_fat;
    std::vector<std::uint32_t> new_difat;
    while (fat_.size() < sector_count_) {
      const std::uint32_t f = NewSectorId();
      new_fat.push_back(f);
      fat_.resize(fat_.size() + eps_, kFreeSect);
      const std::size_t k = fat_sectors_.size();
      fat_sectors_.push_back(f);
      if (k < kHeaderDifatEntries) {
        PutU32(out_.data() + kHdrDifat + 4 * k, f);
        continue;
      }
      const std::size_t j = (k - kHeaderDifatEntries) / (eps_ - 1);
      const std::size_t slot = (k - kHeaderDifatEntries) % (eps_ - 1);
      if (j >= difat_sectors_.size()) {
        const std::uint32_t d = NewSectorId();
        new_difat.push_back(d);
        std::uint8_t* q = SectorData(d);
        for (std::size_t i = 0; i + 1 < eps_; ++i) PutU32(q + 4 * i, kFreeSect);
        PutU32(q + 4 * (eps_ - 1), kEndOfChain);
        if (difat_sectors_.empty())
          PutU32(out_.data() + kHdrFirstDifat, d);
        else
          PutU32(SectorData(difat_sectors_.back()) + 4 * (eps_ - 1), d);
        difat_sectors_.push_back(d);
        PutU32(out_.data() + kHdrNumDifat, static_cast<std::uint32_t>(difat_sectors_.size()));
      }
      PutU32(SectorData(difat_sectors_[j]) + 4 * slot, f);
    }
    for (const std::uint32_t f : new_fat) fat_[f] = kFatSect;
    for (const std::uint32_t d : new_difat) fat_[d] = kDifSect;
  }

  std::uint32_t AppendSector() {
    const std::uint32_t s = NewSectorId();
    CoverWithFat();
    fat_[s] = kEndOfChain;
    return s;
  }

  std::uint32_t AppendMiniSector() {
    const std::uint64_t m = CeilDiv(mini_size_, kMiniSectorSize);
    if (m >= kMaxRegSect) Fail(XlsErrorCode::Unsupported, "the mini stream would grow past its size limit");
    mini_size_ = (m + 1) * kMiniSectorSize;
    while (mini_sectors_.size() * static_cast<std::uint64_t>(ss_) < mini_size_) {
      const std::uint32_t s = AppendSector();
      if (mini_sectors_.empty())
        root_start_changed_ = true;
      else
        fat_[mini_sectors_.back()] = s;
      mini_sectors_.push_back(s);
    }
    while (minifat_.size() <= m) {
      const std::uint32_t s = AppendSector();
      if (minifat_sectors_.empty())
        PutU32(out_.data() + kHdrFirstMiniFat, s);
      else
        fat_[minifat_sectors_.back()] = s;
      minifat_sectors_.push_back(s);
      minifat_.resize(minifat_.size() + eps_, kFreeSect);
      PutU32(out_.data() + kHdrNumMiniFat, static_cast<std::uint32_t>(minifat_sectors_.size()));
    }
    if (mini_owner_.size() <= m) mini_owner_.resize(m + 1, 0);
    mini_owner_[m] = 1;
    root_size_changed_ = true;
    return static_cast<std::uint32_t>(m);
  }

  std::uint8_t* EntryData(std::uint32_t index) {
    const std::uint64_t at = static_cast<std::uint64_t>(index) * kDirEntrySize;
    return SectorData(p_.dir_sectors[at / ss_]) + at % ss_;
  }

  void WriteEntry(std::uint32_t index, std::uint32_t start, std::uint64_t size) {
    std::uint8_t* e = EntryData(index);
    PutU32(e + kDeStart, start);
    PutU64(e + kDeSize, size);  // in version 3 the upper half must be zero
    if (root_start_changed_ || root_size_changed_) {
      std::uint8_t* r = EntryData(0);
      if (root_start_changed_) PutU32(r + kDeStart, mini_sectors_.front());
      PutU64(r + kDeSize, mini_size_);
    }
  }

  void Finish() {
    // Drop sectors freed now that end the file, so that growing and shrinking does not bloat it.
    std::sort(freed_.begin(), freed_.end());
    while (sector_count_ > 0 && fat_.size() >= sector_count_ &&
           std::binary_search(freed_.begin(), freed_.end(), static_cast<std::uint32_t>(sector_count_ - 1)) &&
           fat_[sector_count_ - 1] == kFreeSect) {
      --sector_count_;
      out_.resize(p_.header_size + sector_count_ * ss_);
    }
    for (std::size_t i = 0; i < fat_sectors_.size(); ++i) {
      std::uint8_t* q = SectorData(fat_sectors_[i]);
      for (std::size_t k = 0; k < eps_; ++k) PutU32(q + 4 * k, fat_[i * eps_ + k]);
    }
    for (std::size_t i = 0; i < minifat_sectors_.size(); ++i) {
      std::uint8_t* q = SectorData(minifat_sectors_[i]);
      for (std::size_t k = 0; k < eps_; ++k) PutU32(q + 4 * k, minifat_[i * eps_ + k]);
    }
    if (fat_sectors_.size() != p_.fat_sectors.size())
      PutU32(out_.data() + kHdrNumFatSectors, static_cast<std::uint32_t>(fat_sectors_.size()));
  }

  const Parsed& p_;
  ChainReader reader_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> fat_sectors_;
  std::vector<std::uint32_t> difat_sectors_;
  std::vector<std::uint32_t> minifat_;
  std::vector<std::uint32_t> minifat_sectors_;
  std::vector<std::uint32_t> mini_sectors_;
  std::uint64_t mini_size_;
  std::uint32_t ss_;
  std::uint64_t eps_;
  std::uint64_t sector_count_ = 0;
  std::vector<std::uint8_t> owner_;
  std::vector<std::uint8_t> mini_owner_;
  std::vector<std::uint32_t> freed_;
  bool root_start_changed_ = false;
  bool root_size_changed_ = false;
};

}  // namespace

std::vector<std::uint8_t> CompoundFile::WithStreamReplaced(const std::string& name,
                                                           std::span<const std::uint8_t> content) const {
  std::uint32_t index = 0;
  if (!FindRootStream(*parsed_, name, &index))
    Fail(XlsErrorCode::NoWorkbookStream, "the file holds no stream named " + name);
  std::vector<std::uint8_t> result = Editor(bytes_, *parsed_).Replace(index, content);

  // Read the result back before anyone writes it: the new stream exactly, every other stream
  // (nested ones too) as before.
  try {
    // Compared where it lies, with no copy of the new file or of its stream: on a small workbook
    // the two copies were a few percent of an update.
    Parsed check;
    ParseInPlace(result, check);
    if (check.all_streams != parsed_->all_streams)
      throw XlsError(XlsErrorCode::Corrupt, "the directory changed");
    const ChainReader now(result, check);
    const ChainReader before(bytes_, *parsed_);
    for (const std::uint32_t id : parsed_->all_streams) {
      if (id == index) {
        if (!now.EntryHolds(check.entries[id], content, "stream"))
          throw XlsError(XlsErrorCode::Corrupt, "the new stream reads back differently");
        continue;
      }
      std::vector<std::uint8_t> old;
      try {
        old = before.ReadEntry(parsed_->entries[id], "stream");
      } catch (const XlsError&) {
        continue;  // unreadable before: nothing to keep
      }
      if (!now.EntryHolds(check.entries[id], old, "stream"))
        throw XlsError(XlsErrorCode::Corrupt, "another stream changed");
    }
  } catch (const XlsError& e) {
    Fail(XlsErrorCode::Unsupported,
         std::string("the changed file does not read back as intended: ") + e.what());
  }
  return result;
}

}  // namespace velumin::xls
