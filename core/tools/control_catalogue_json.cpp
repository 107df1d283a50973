// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the window's control table as JSON, for the tests that hold a window against it: a list of
// {"name", "kind", "container", "rect": [x, y, w, h], "caption", "disabled", "checked", "align"} in
// catalogue order, texts in UTF-8. Written to a file, not stdout: under Wine a console would recode it.
//
// Usage: control_catalogue_json OUTPUT.json
#include <cstdio>
#include <string>

#include "core/control_catalogue.h"

namespace {

using velumin::ControlAlign;
using velumin::ControlKind;

std::string Json(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);  // UTF-8 passes as it is
    }
  }
  return out + "\"";
}

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Group:
      return "Group";
    case ControlKind::Label:
      return "Label";
    case ControlKind::Button:
      return "Button";
    case ControlKind::Radio:
      return "Radio";
    case ControlKind::Check:
      return "Check";
    case ControlKind::Line:
      return "Line";
    case ControlKind::Lesson:
      return "Lesson";
    case ControlKind::Multi:
      return "Multi";
    case ControlKind::Component:
      return "Component";
  }
  return "?";
}

const char* AlignName(ControlAlign align) {
  switch (align) {
    case ControlAlign::Left:
      return "Left";
    case ControlAlign::Centre:
      return "Centre";
    case ControlAlign::Right:
      return "Right";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: control_catalogue_json OUTPUT.json\n");
    return 2;
  }
  std::string json = "[\n";
  bool first = true;
  for (const velumin::ControlEntry& e : velumin::ControlCatalogue()) {
    json += first ? "  " : ",\n  ";
    first = false;
    json += "{\"name\": " + Json(e.name) + ", \"kind\": \"" + KindName(e.kind) +
            "\", \"container\": " + Json(e.container) + ", \"rect\": [" + std::to_string(e.x) + ", " +
            std::to_string(e.y) + ", " + std::to_string(e.width) + ", " + std::to_string(e.height) +
            "], \"caption\": " + Json(e.caption) + ", \"disabled\": " + (e.disabled ? "true" : "false") +
            ", \"checked\": " + (e.checked ? "true" : "false") + ", \"align\": \"" + AlignName(e.align) +
            "\"}";
  }
  json += "\n]\n";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(json.data(), 1, json.size(), out) != json.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
