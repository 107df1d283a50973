// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query on Windows: the arguments come from the wide command line (the narrow argv holds
// only what the ANSI code page can), and the UTF-8 that the tool writes reaches a console through
// WriteConsoleW and a pipe or file as the bytes themselves.
// windows.h first: the headers after it use its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "workbook/query/query_tool.h"

namespace {

// A stream buffer over a standard handle. Complete UTF-8 characters go out on every flush; a
// character cut at the end of the buffer waits for its other bytes.
class HandleBuffer : public std::streambuf {
 public:
  explicit HandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr && GetConsoleMode(handle_, &mode);
  }
  ~HandleBuffer() override { Flush(true); }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
    if (pending_.size() >= 65536) Flush(false);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.size() >= 65536) Flush(false);
    return n;
  }
  int sync() override { return Flush(false) ? 0 : -1; }

 private:
  // Writes the complete characters, or everything when `all`.
  bool Flush(bool all) {
    std::size_t n = pending_.size();
    if (!all && console_) {
      // Back off over a trailing, possibly incomplete sequence.
      std::size_t lead = n;
      while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(pending_[lead - 1]) & 0xC0) == 0x80)
        --lead;
      if (lead > 0) {
        const auto b = static_cast<unsigned char>(pending_[lead - 1]);
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (n - (lead - 1) < need) n = lead - 1;
      }
    }
    bool ok = true;
    if (n > 0 && handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) {
      if (console_) {
        const std::u16string wide = velumin::Utf8ToUtf16(std::string_view(pending_).substr(0, n));
        for (std::size_t done = 0; done < wide.size() && ok;) {
          DWORD wrote = 0;
          ok = WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &wrote,
                             nullptr) &&
               wrote > 0;
          done += wrote;
        }
      } else {
        for (std::size_t done = 0; done < n && ok;) {
          DWORD wrote = 0;
          ok = WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(n - done), &wrote, nullptr) &&
               wrote > 0;
          done += wrote;
        }
      }
    }
    pending_.erase(0, n);
    return ok;
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

// Without the variables the tool reads elsewhere, the user's display language decides.
velumin::query::Language Language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return velumin::query::LanguageFromEnvironment();
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? velumin::query::Language::Chinese
                                                                   : velumin::query::Language::English;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) {
    const std::wstring arg(argv[i]);
    args.push_back(velumin::Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
  }
  LocalFree(argv);

  HandleBuffer out_buffer(STD_OUTPUT_HANDLE), err_buffer(STD_ERROR_HANDLE);
  std::ostream out(&out_buffer), err(&err_buffer);
  const int status = velumin::query::Run(args, Language(), out, err);
  out.flush();
  err.flush();
  return status;
}
