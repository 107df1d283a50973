// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/statement_lexer.h"

#include <sqlite3.h>

#include <cstring>

namespace velumin {
namespace {

// Kind defaults to Other, and every `return {}` in the lexer yields an Other token with empty
// text. No matcher accepts that token, so anything unusual (comments, unclosed quotes, decimals,
// parentheses) makes the match fail and the statement is left to SQLite. `text` views into the
// statement and is empty for punctuation.
struct Token {
  enum Kind { Word, Ident, Star, Eq, Minus, Number, Semi, Comma, String, End, Other } kind = Other;
  std::string_view text;
};

// Reads one statement left to right; pos_ only moves forward, so each Next call consumes exactly
// one token.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}
  Token Next() {
    while (pos_ < s_.size() && std::strchr(" \t\r\n\f\v", s_[pos_]) != nullptr) ++pos_;
    if (pos_ >= s_.size()) return {Token::End, {}};
    const char c = s_[pos_];
    // Bytes of 0x80 and above count as name characters, so a UTF-8 name such as a Chinese column
    // header lexes as one Word without being decoded.
    auto ident_char = [](char ch) {
      unsigned char u = static_cast<unsigned char>(ch);
      return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
             u == '_' || u == '$';
    };
    // Quoted names in brackets, double quotes or backticks become Ident tokens without their
    // delimiters. An unclosed quote gives Other.
    if (c == '[' || c == '"' || c == '`') {
      const char close = c == '[' ? ']' : c;
      size_t end = s_.find(close, pos_ + 1);
      if (end == std::string_view::npos) return {};
      // A doubled quote inside a quoted name is rare here: leave it to SQLite.
      if (close != ']' && end + 1 < s_.size() && s_[end + 1] == close) return {};
      Token t{Token::Ident, s_.substr(pos_ + 1, end - pos_ - 1)};
      pos_ = end + 1;
      return t;
    }
    if (c == '\'') {
      // A string literal; a doubled quote inside it is one quote.
      size_t end = pos_ + 1;
      // Each doubled quote is stepped over two bytes at a time. For 'a''b' the first find hits the
      // quote at index 2; index 3 is also a quote, so the search resumes at 4 and stops at 5. The
      // text is a''b, still escaped.
      for (;; end += 2) {
        end = s_.find('\'', end);
        if (end == std::string_view::npos) return {};
        if (end + 1 >= s_.size() || s_[end + 1] != '\'') break;
      }
      Token t{Token::String, s_.substr(pos_ + 1, end - pos_ - 1)};
      pos_ = end + 1;
      return t;
    }
    if (c >= '0' && c <= '9') {
      size_t start = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      // Only plain digit runs are numbers: 1.5, 1e3 and 0x1 are followed by '.' or a name
      // character and come out as Other.
      if (pos_ < s_.size() && (ident_char(s_[pos_]) || s_[pos_] == '.')) return {};
      return {Token::Number, s_.substr(start, pos_ - start)};
    }
    if (ident_char(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && ident_char(s_[pos_])) ++pos_;
      // Keywords and bare names both come out as Word; NameOf tells them apart.
      return {Token::Word, s_.substr(start, pos_ - start)};
    }
    ++pos_;
    switch (c) {
      case '*':
        return {Token::Star, {}};
      case '=':
        // SQLite also takes == for equality, so both spellings give one Eq token.
        if (pos_ < s_.size() && s_[pos_] == '=') ++pos_;
        return {Token::Eq, {}};
      case '-':
        if (pos_ < s_.size() && s_[pos_] == '-') return {};  // a comment
        return {Token::Minus, {}};
      case ';':
        return {Token::Semi, {}};
      case ',':
        return {Token::Comma, {}};
      // Any other character, including '/', '(', '.' and '+', stops matching.
      default:
        return {};
    }
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  // The lengths are compared first, so exactly a.size() bytes are compared and neither view needs
  // a terminating null.
  return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Each embedded double quote is doubled: a"b becomes "a""b".
std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool OnlyTrailingFiller(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
      ++i;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      size_t nl = s.find('\n', i);
      i = nl == std::string_view::npos ? s.size() : nl + 1;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

bool IsWord(const Token& t, const char* w) { return t.kind == Token::Word && SameName(t.text, w); }

// A column or table name: quoted, or bare and no keyword.
std::optional<std::string_view> NameOf(const Token& t) {
  // A quoted name is accepted even when it spells a keyword. A bare word is accepted only when
  // sqlite3_keyword_check reports it is not a keyword, so "from where" fails.
  if (t.kind == Token::Ident) return t.text;
  if (t.kind == Token::Word && !sqlite3_keyword_check(t.text.data(), static_cast<int>(t.text.size())))
    return t.text;
  return std::nullopt;
}

// "COLUMN = INTEGER" and what follows it (an optional semicolon when `semicolon`), to the end.
std::optional<KeyLookup> KeyTail(Lexer& lex, bool semicolon) {
  auto column = NameOf(lex.Next());
  if (!column || lex.Next().kind != Token::Eq) return std::nullopt;
  Token t = lex.Next();
  bool negative = false;
  if (t.kind == Token::Minus) {
    negative = true;
    t = lex.Next();
  }
  if (t.kind != Token::Number || t.text.size() > 15) return std::nullopt;  // 15 digits stay exact in a double
  double value = 0;
  // The digits are folded in from the left: "123" gives 1, 12, 123, and leading zeros are harmless
  // ("007" is 7).
  for (char c : t.text) value = value * 10 + (c - '0');
  Token rest = lex.Next();
  // At most one semicolon is skipped; "; ;" fails the End check.
  if (semicolon && rest.kind == Token::Semi) rest = lex.Next();
  if (rest.kind != Token::End) return std::nullopt;
  // The column view points into the caller's statement, which must outlive the result.
  return KeyLookup{*column, negative ? -value : value};
}

}  // namespace

std::optional<KeyLookup> MatchKeyLookup(std::string_view sql, std::string_view table_name) {
  Lexer lex(sql);
  // The token sequence must match exactly; "select a from" or "select *, b" fails here.
  if (!IsWord(lex.Next(), "select") || lex.Next().kind != Token::Star || !IsWord(lex.Next(), "from"))
    return std::nullopt;
  auto table = NameOf(lex.Next());
  if (!table || !SameName(*table, table_name) || !IsWord(lex.Next(), "where")) return std::nullopt;
  return KeyTail(lex, true);
}

std::optional<KeyLookup> MatchKeyedUpdate(std::string_view sql, std::string_view table_name) {
  Lexer lex(sql);
  if (!IsWord(lex.Next(), "update")) return std::nullopt;
  auto table = NameOf(lex.Next());
  if (!table || !SameName(*table, table_name) || !IsWord(lex.Next(), "set")) return std::nullopt;
  for (;;) {
    // Each assignment is NAME = [-]VALUE. A minus is consumed before the value's kind is checked.
    if (!NameOf(lex.Next()) || lex.Next().kind != Token::Eq) return std::nullopt;
    Token value = lex.Next();
    if (value.kind == Token::Minus) value = lex.Next();
    if (value.kind != Token::String && value.kind != Token::Number && !IsWord(value, "null"))
      return std::nullopt;
    const Token next = lex.Next();
    if (IsWord(next, "where")) break;
    if (next.kind != Token::Comma) return std::nullopt;
  }
  // Semicolon is false here, so an update ending in ';' is not matched.
  return KeyTail(lex, false);
}

}  // namespace velumin
