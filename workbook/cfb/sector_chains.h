// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Sector chains of a parsed compound file: walking the FAT and mini FAT with every link checked, and
// reading a stream's bytes. Shared by the reader and the stream replacer.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "workbook/cfb/cfb_format.h"

namespace velumin::xls::cfb {

// Reads chains over a file image. A sector past the end of the file is "truncated" when the FAT
// says something lives there (the file was cut short) and "corrupt" when nothing should.
class ChainReader {
 public:
  ChainReader(std::span<const std::uint8_t> bytes, const Parsed& p) : bytes_(bytes), p_(p) {}

  bool SectorStartsInFile(std::uint32_t s) const { return p_.SectorOffset(s) < bytes_.size(); }

  [[noreturn]] void PastEnd(std::uint32_t s, const char* what) const {
    if (s < p_.fat.size() && p_.fat[s] != kFreeSect)
      Fail(XlsErrorCode::Truncated, std::string("the file ends before the ") + what + " it describes");
    Fail(XlsErrorCode::Corrupt, std::string(what) + " points past the end of the file");
  }

  // Follows the FAT chain from start. Takes at least `needed` sectors, strictly checked. Then, by
  // `tail`: stops; or follows links up to END OF CHAIN and stops quietly at the first bad link (a
  // stream's unused tail is not worth refusing a file for); or follows them all strictly (tables
  // and the directory, which have no size of their own).
  enum class Tail { Stop, Lenient, Strict };
  std::vector<std::uint32_t> Walk(std::uint32_t start, std::uint64_t needed, Tail tail,
                                  const char* what) const {
    std::vector<std::uint32_t> chain;
    const std::uint32_t epoch = NextEpoch(stamps_, epoch_, p_.fat.size());
    std::uint32_t s = start;
    while (true) {
      const bool strict = chain.size() < needed || tail == Tail::Strict;
      if (chain.size() >= needed && tail == Tail::Stop) break;
      if (s == kEndOfChain) {
        if (chain.size() < needed)
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector chain shorter than its size");
        break;
      }
      const bool bad = s > kMaxRegSect || s >= p_.fat.size() || stamps_[s] == epoch || !SectorStartsInFile(s);
      if (bad) {
        if (!strict) break;
        if (s > kMaxRegSect || s >= p_.fat.size())
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector number out of range");
        if (stamps_[s] == epoch) Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector chain loops");
        PastEnd(s, what);
      }
      stamps_[s] = epoch;
      chain.push_back(s);
      s = p_.fat[s];
    }
    return chain;
  }

  // `count` bytes of sector s from `offset`.
  std::span<const std::uint8_t> Piece(std::uint32_t s, std::size_t offset, std::size_t count,
                                      const char* what) const {
    const std::uint64_t from = p_.SectorOffset(s) + offset;
    if (from + count > bytes_.size()) PastEnd(s, what);
    return bytes_.subspan(static_cast<std::size_t>(from), count);
  }

  // The entry's bytes in order, sector by sector: `chain` learns how many bytes its chain holds
  // before the first piece comes (the entry's size is only the file's claim).
  template <class Chain, class Each>
  void ForEachPiece(const DirEntry& e, const char* what, Chain&& chain_bytes, Each&& each) const {
    if (e.size == 0) return;
    if (e.size < kMiniCutoff) {
      const auto chain = WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), false, what);
      chain_bytes(chain.size() * kMiniSectorSize);
      std::uint64_t left = e.size;
      for (const std::uint32_t m : chain) {
        const std::uint64_t pos = static_cast<std::uint64_t>(m) * kMiniSectorSize;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMiniSectorSize));
        // A mini sector never straddles two sectors: 64 divides the sector size.
        each(Piece(p_.mini_sectors[pos / p_.sector_size], static_cast<std::size_t>(pos % p_.sector_size), n,
                   what));
        left -= n;
      }
      return;
    }
    const auto chain = Walk(e.start, CeilDiv(e.size, p_.sector_size), Tail::Stop, what);
    chain_bytes(chain.size() * std::uint64_t{p_.sector_size});
    std::uint64_t left = e.size;
    for (const std::uint32_t s : chain) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, p_.sector_size));
      each(Piece(s, 0, n, what));
      left -= n;
    }
  }

  // Follows the mini FAT chain from start for `needed` mini sectors; with to_end as in Walk.
  std::vector<std::uint32_t> WalkMini(std::uint32_t start, std::uint64_t needed, bool to_end,
                                      const char* what) const {
    std::vector<std::uint32_t> chain;
    const std::uint32_t epoch = NextEpoch(mini_stamps_, mini_epoch_, p_.minifat.size());
    const std::uint64_t mini_count = CeilDiv(p_.mini_size, kMiniSectorSize);
    std::uint32_t s = start;
    while (true) {
      const bool strict = chain.size() < needed;
      if (!strict && !to_end) break;
      if (s == kEndOfChain) {
        if (strict)
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector chain shorter than its size");
        break;
      }
      const bool bad =
          s > kMaxRegSect || s >= p_.minifat.size() || s >= mini_count || mini_stamps_[s] == epoch;
      if (bad) {
        if (!strict) break;
        if (s < p_.minifat.size() && mini_stamps_[s] == epoch)
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector chain loops");
        Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector outside the mini stream");
      }
      mini_stamps_[s] = epoch;
      chain.push_back(s);
      s = p_.minifat[s];
    }
    return chain;
  }

  std::vector<std::uint8_t> ReadEntry(const DirEntry& e, const char* what) const {
    std::vector<std::uint8_t> out;
    // Never more than the chain holds: the size is the file's claim.
    ForEachPiece(
        e, what, [&](std::uint64_t chain_bytes) { out.reserve(std::min(e.size, chain_bytes)); },
        [&](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
  }

  // Whether the entry reads as exactly `expected`, compared where it lies, without a copy.
  bool EntryHolds(const DirEntry& e, std::span<const std::uint8_t> expected, const char* what) const {
    if (e.size != expected.size()) return false;
    std::size_t at = 0;
    bool same = true;
    ForEachPiece(
        e, what, [](std::uint64_t) {},
        [&](std::span<const std::uint8_t> piece) {
          same = same && at + piece.size() <= expected.size() &&
                 std::memcmp(piece.data(), expected.data() + at, piece.size()) == 0;
          at += piece.size();
        });
    return same && at == expected.size();
  }

 private:
  // Visited marks without clearing: a walk marks with its own epoch, so each walk costs only the
  // length of its chain, however many streams the directory lists.
  static std::uint32_t NextEpoch(std::vector<std::uint32_t>& stamps, std::uint32_t& epoch, std::size_t size) {
    if (stamps.size() != size || epoch == UINT32_MAX) {
      stamps.assign(size, 0);
      epoch = 0;
    }
    return ++epoch;
  }

  std::span<const std::uint8_t> bytes_;
  const Parsed& p_;
  mutable std::vector<std::uint32_t> stamps_;
  mutable std::vector<std::uint32_t> mini_stamps_;
  mutable std::uint32_t epoch_ = 0;
  mutable std::uint32_t mini_epoch_ = 0;
};

}  // namespace velumin::xls::cfb
