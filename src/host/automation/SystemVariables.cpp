/*
 * Keeps the host's system variables, each described in a static table by its name, kind, initial
 * value, optional drawing header variable with its group code, read-only flag and bounds. Get
 * prefers a parseable value in the document's header, then a value set in this session, then the
 * table's initial value; read-only variables come from the computed callback when it is set. Set
 * validates and canonicalises through normalized, then writes header-backed variables into the
 * document and the rest into the session map. The document is fetched through document_ on each
 * call rather than held.
 */
#include "host/automation/SystemVariables.h"

#include <cmath>

#include "host/automation/Parse.h"
#include "host/core/Document.h"

namespace shado::host {

using automation::GcadError;
using automation::GcadPoint;
using automation::GcadValue;
using K = SystemVariables::Kind;

namespace {

const std::vector<SystemVariables::Definition>& table() {
  // Entries with no header name live only in the session map, and read-only ones are never stored;
  // the trailing bounds limit Int and Real values, so LTSCALE and TEXTSIZE refuse zero and the 0/1
  // entries take only those values.
  static const std::vector<SystemVariables::Definition> defs = {
      {"ANGBASE", K::Real, 0.0, "$ANGBASE", 50},
      {"ANGDIR", K::Int, 0, "$ANGDIR", 70, false, 0, 1},
      {"BLIPMODE", K::Int, 0, "$BLIPMODE", 70, false, 0, 1},
      {"CECOLOR", K::Text, std::string("BYLAYER"), "$CECOLOR", 62},
      {"CELTYPE", K::Text, std::string("BYLAYER"), "$CELTYPE", 6},
      {"CLAYER", K::Text, std::string("0"), "$CLAYER", 8},
      {"CMDECHO", K::Int, 1, nullptr, 0, false, 0, 1},
      {"DIMSCALE", K::Real, 1.0, "$DIMSCALE", 40, false, 0},
      {"EXPERT", K::Int, 0, nullptr, 0, false, 0, 5},
      {"FILEDIA", K::Int, 1, nullptr, 0, false, 0, 1},
      {"FILLMODE", K::Int, 1, "$FILLMODE", 70, false, 0, 1},
      {"INSUNITS", K::Int, 4, "$INSUNITS", 70, false, 0, 24},
      {"LASTPOINT", K::Point, GcadPoint{0, 0, 0}},
      {"LTSCALE", K::Real, 1.0, "$LTSCALE", 40, false, 1e-12},
      {"LUPREC", K::Int, 4, "$LUPREC", 70, false, 0, 8},
      {"MIRRTEXT", K::Int, 0, "$MIRRTEXT", 70, false, 0, 1},
      {"ORTHOMODE", K::Int, 0, "$ORTHOMODE", 70, false, 0, 1},
      {"OSMODE", K::Int, 4133, "$OSMODE", 70, false, 0, 32767},  // 16384: every snap suspended (F3)
      {"PDMODE", K::Int, 0, "$PDMODE", 70, false, -2147483647.0, 2147483647.0},
      {"PDSIZE", K::Real, 0.0, "$PDSIZE", 40},
      {"PICKBOX", K::Int, 3, nullptr, 0, false, 0, 50},
      {"SNAPMODE", K::Int, 0, nullptr, 0, false, 0, 1},
      {"TEXTSIZE", K::Real, 2.5, "$TEXTSIZE", 40, false, 1e-12},
      {"TEXTSTYLE", K::Text, std::string("Standard"), "$TEXTSTYLE", 7},
      // read-only
      {"CDATE", K::Real, 0.0, nullptr, 0, true},
      {"CMDACTIVE", K::Int, 0, nullptr, 0, true},
      {"DBMOD", K::Int, 0, nullptr, 0, true},
      {"DWGNAME", K::Text, std::string(), nullptr, 0, true},
      {"DWGPREFIX", K::Text, std::string(), nullptr, 0, true},
  };
  return defs;
}

// BLIPMODE went out of the header with R12: it is kept there only when the drawing has it.
bool headerOnlyWhenPresent(const SystemVariables::Definition& def) {
  return std::string_view(def.name) == "BLIPMODE";
}

// Maps a colour index to CECOLOR's text: 256 is "BYLAYER", 0 is "BYBLOCK", and 3 stays "3".
std::string colorText(int aci) {
  if (aci == 256) return "BYLAYER";
  if (aci == 0) return "BYBLOCK";
  return std::to_string(aci);
}

[[noreturn]] void invalid(const SystemVariables::Definition& def) {
  throw GcadError(std::string(def.name) + " の値が無効です");
}

}  // namespace

SystemVariables::SystemVariables(std::function<Document&()> document) : document_(std::move(document)) {}

const std::vector<SystemVariables::Definition>& SystemVariables::All() { return table(); }

// A linear case-insensitive search; the pointer stays valid for the program's life because the
// table is a function-local static.
const SystemVariables::Definition* SystemVariables::Find(std::string_view name) {
  for (const auto& d : table()) {
    if (IEquals(d.name, name)) return &d;
  }
  return nullptr;
}

static const SystemVariables::Definition& findOrThrow(std::string_view name) {
  const auto* def = SystemVariables::Find(name);
  if (!def) throw GcadError("システム変数 " + std::string(name) + " はありません");
  return *def;
}

GcadValue SystemVariables::Get(std::string_view name) const {
  const Definition& def = findOrThrow(name);
  // Read-only variables are answered before any header or session lookup and fall back to the
  // initial value when there is no computed callback.
  if (def.readOnly) return computed ? computed(def) : def.initial;
  if (def.header) {
    const auto tags = document_().headerVar(def.header);
    // A header value that is missing, fails to parse or, for text, is empty falls through to the
    // session value or the initial value instead of raising an error.
    if (!tags.empty()) {
      const std::string& v = tags.front().value;
      switch (def.kind) {
        case K::Int:
          if (auto i = ParseInt(v)) return *i;
          break;
        case K::Real:
          if (auto r = ParseReal(v)) return *r;
          break;
        case K::Text:
          if (def.headerCode == 62) {
            if (auto i = ParseInt(v)) return colorText(*i);
            break;
          }
          if (!v.empty()) return v;
          break;
        case K::Point:
          break;
      }
    }
  }
  const auto it = session_.find(def.name);
  return it != session_.end() ? it->second : def.initial;
}

GcadValue SystemVariables::normalized(const Definition& def, const GcadValue& value) const {
  switch (def.kind) {
    case K::Int: {
      // Int accepts only an int32 alternative, so 1.0 is refused; both bounds are inclusive.
      const auto* i = std::get_if<std::int32_t>(&value);
      if (!i) invalid(def);
      if (*i < def.min || *i > def.max) invalid(def);
      return *i;
    }
    case K::Real: {
      double v = 0;
      // Real also accepts an int and widens it, so 2 becomes 2.0.
      if (const auto* i = std::get_if<std::int32_t>(&value)) v = *i;
      else if (const auto* r = std::get_if<double>(&value)) v = *r;
      else invalid(def);
      if (!std::isfinite(v) || v < def.min || v > def.max) invalid(def);
      return v;
    }
    case K::Point: {
      const auto* p = std::get_if<GcadPoint>(&value);
      if (!p || !std::isfinite((*p)[0]) || !std::isfinite((*p)[1]) || !std::isfinite((*p)[2])) invalid(def);
      return *p;
    }
    case K::Text: {
      const auto* s = std::get_if<std::string>(&value);
      if (!s) invalid(def);
      const std::string_view name = def.name;
      Document& doc = document_();
      // Keywords come back upper-case whatever case was given, and indices 1..255 are rewritten
      // plainly: "007" is stored as "7", and 0 or 256 is refused.
      if (name == "CECOLOR") {
        if (IEquals(*s, "BYLAYER")) return std::string("BYLAYER");
        if (IEquals(*s, "BYBLOCK")) return std::string("BYBLOCK");
        auto i = ParseInt(*s);
        if (!i || *i < 1 || *i > 255) invalid(def);
        return std::to_string(*i);
      }
      if (name == "CLAYER") {
        const auto* layer = doc.findLayer(*s);
        if (!layer) throw GcadError("画層 " + *s + " はありません");
        // Returns the document's spelling of the name, so the stored value takes the drawing's
        // case, not the caller's.
        return layer->name;
      }
      if (name == "CELTYPE") {
        if (IEquals(*s, "BYLAYER")) return std::string("BYLAYER");
        if (IEquals(*s, "BYBLOCK")) return std::string("BYBLOCK");
        const auto* lt = doc.findLinetype(*s);
        if (!lt) throw GcadError("線種 " + *s + " はロードされていません");
        return lt->name;
      }
      if (name == "TEXTSTYLE") {
        const auto* st = doc.findTextStyle(*s);
        if (!st) throw GcadError("文字スタイル " + *s + " はありません");
        return st->name;
      }
      return *s;
    }
  }
  invalid(def);
}

void SystemVariables::Set(std::string_view name, const GcadValue& value) {
  const Definition& def = findOrThrow(name);
  if (def.readOnly) throw GcadError(std::string(def.name) + " は読み込み専用です");
  const GcadValue v = normalized(def, value);
  Document& doc = document_();
  // BLIPMODE goes into the header only if the drawing already has it; otherwise it is kept in the
  // session map like variables without a header.
  if (def.header && (!headerOnlyWhenPresent(def) || !doc.headerVar(def.header).empty())) {
    std::string text;
    if (const auto* i = std::get_if<std::int32_t>(&v)) text = std::to_string(*i);
    else if (const auto* r = std::get_if<double>(&v)) text = std::to_string(*r);
    else if (const auto* s = std::get_if<std::string>(&v)) {
      if (def.headerCode == 62) {
        // Colour keywords are written back as their index, which Get's colorText reverses.
        text = *s == "BYLAYER" ? "256" : *s == "BYBLOCK" ? "0" : *s;
      } else {
        text = *s;
      }
    }
    if (const auto* r = std::get_if<double>(&v)) {
      char buf[40];
      // %.17g keeps the double exact, so Get's ParseReal reads back the same value; normalized has
      // already refused non-finite values.
      std::snprintf(buf, sizeof buf, "%.17g", *r);
      text = buf;
    }
    doc.setHeaderVar(def.header, {Tag{def.headerCode, text}});
    return;
  }
  session_[def.name] = v;
}

std::string SystemVariables::Text(std::string_view name) const {
  const GcadValue v = Get(name);
  const Definition& def = findOrThrow(name);
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (const auto* r = std::get_if<double>(&v)) {
    // CDATE shows eight decimals; other reals use FormatReal's four.
    if (std::string_view(def.name) == "CDATE") {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.8f", *r);
      return buf;
    }
    return FormatReal(*r);
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return FormatPoint(std::get<GcadPoint>(v));
}

void SystemVariables::SetText(std::string_view name, std::string_view text) {
  const Definition& def = findOrThrow(name);
  switch (def.kind) {
    case K::Int: {
      // An integer variable refuses "1.5" here, while a real one accepts "2" through ParseReal.
      auto i = ParseInt(text);
      if (!i) invalid(def);
      Set(name, *i);
      return;
    }
    case K::Real: {
      auto r = ParseReal(text);
      if (!r) invalid(def);
      Set(name, *r);
      return;
    }
    case K::Point: {
      auto p = ParsePoint(text);
      if (!p) invalid(def);
      Set(name, *p);
      return;
    }
    // Text is checked only by Set's normalization, which throws for an unknown layer, linetype or
    // text style.
    case K::Text:
      Set(name, std::string(text));
      return;
  }
}

}  // namespace shado::host
