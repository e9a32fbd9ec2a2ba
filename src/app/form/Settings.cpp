/*
 * One table, SettingKeys, ties each INI section and key to a form control, a value type and a
 * default, and every load, save and single change walks it. LoadSettings reads each key and hands
 * the converted value to Apply, which writes it into whichever kind of control the name resolves
 * to. StoreSettings turns each control back into text with SettingValue and writes every key.
 * ApplySetting sends one outside value through a scratch TIniFile so it is converted as a file
 * value would be. The window position is collected while loading and placed only after the size is
 * known.
 */
#include "app/form/Settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/form/TForm1.h"
#include "app/form/WindowPlacement.h"

namespace shado::form {

namespace {
// Short aliases keep the rows of the table readable.
constexpr auto I = TSettingType::Integer;
constexpr auto T = TSettingType::Text;
constexpr auto B = TSettingType::Boolean;
}  // namespace

const std::vector<TSettingKey>& SettingKeys() {
  // Built once, on the first call.
  static const std::vector<TSettingKey> keys = [] {
    // Each row gives section, key, type, control name, check-list item (-1 for none), default text
    // and write-only flag; the Form rows have no default because LoadSettings handles them before
    // any default is read.
    std::vector<TSettingKey> k = {
        {"Form", "Left", I, "Form.Left", -1, nullptr, false},
        {"Form", "Top", I, "Form.Top", -1, nullptr, false},
        // The size the user gave the window; never below the size its controls need.
        {"Form", "Width", I, "Form.Width", -1, nullptr, false},
        {"Form", "Height", I, "Form.Height", -1, nullptr, false},
        {"Common", "ido1", T, "Edit3", -1, "36", false},
        {"Common", "ido2", T, "Edit5", -1, "0", false},
        {"Common", "ido3", T, "Edit23", -1, "0", false},
        {"Common", "makita", T, "Edit12", -1, "90.0", false},
        {"Common", "takasa", T, "Edit4", -1, "4.0", false},
        {"Common", "takasa2", T, "Edit38", -1, "300.0", false},
        {"Common", "kisetsu", I, "RadioGroup1", -1, "0", false},
        {"Tokutei", "takasa", T, "Edit6", -1, "0.0", false},
        {"Jikoku", "NotHoui", B, "CheckBox11", -1, "1", false},
        {"Jikoku", "kaishi", T, "Edit2", -1, "8.0", false},
        {"Jikoku", "owari", T, "Edit7", -1, "16.0", false},
        {"Jikoku", "kankaku", T, "Edit11", -1, "1.0", false},
    };
    static const char* const chk[14] = {"chk0", "chk1", "chk2", "chk3", "chk4", "chk5", "chk6",
                                        "chk7", "chk8", "chk9", "chk10", "chk11", "chk12", "chk13"};
    // Fourteen rows, chk0 to chk13, each bound to one item of CheckListBox1 through its item
    // index.
    for (int i = 0; i < 14; ++i) k.push_back({"Touji", chk[i], B, "CheckListBox1", i, "1", false});
    // The Nini row is write-only: StoreSettings writes RadioGroup3's index under [Nini] as well,
    // while LoadSettings and ApplySetting skip it. The LayerColor rows name the same edits as the
    // Layer rows but are Integer, which Apply and SettingValue route to LayerColors.
    const std::vector<TSettingKey> rest = {
        {"Touji", "kankaku", I, "RadioGroup3", -1, "1", false},
        {"Touji", "kankaku2", I, "RadioGroup5", -1, "1", false},
        {"Touji", "kankaku3", I, "RadioGroup6", -1, "1", false},
        {"Touji", "tyokusen", I, "UpDown5", -1, "4", false},
        {"Touji", "tyokuchk", B, "CheckBox8", -1, "1", false},
        {"Nini", "kankaku", I, "RadioGroup3", -1, nullptr, true},
        {"Hekimen", "senjou", B, "CheckBox4", -1, "1", false},
        {"Hekimen", "block", B, "CheckBox12", -1, "0", false},
        {"Tenku", "Takasa", T, "Edit17", -1, "0", false},
        {"Tenku", "Menseki", I, "RadioGroup2", -1, "0", false},
        {"Tenku", "Hankei", T, "Edit15", -1, "25", false},
        {"Tenku", "Kyuseki", B, "CheckBox3", -1, "1", false},
        {"Tenku", "Syakudo", T, "Edit19", -1, "200", false},
        {"Tenku", "Moji", T, "Edit20", -1, "3.0", false},
        {"Tenku", "tateiti", B, "CheckBox5", -1, "1", false},
        {"Tenku", "HankeiB", T, "Edit21", -1, "100", false},
        {"Tenku", "NextRow", B, "CheckBox9", -1, "0", false},
        {"Tenku", "MemoriB", T, "Edit24", -1, "10", false},
        {"Tenku", "HatchB", T, "Edit25", -1, "2", false},
        {"Tenku", "Memori", T, "Edit13", -1, "0", false},
        {"Tenku", "Hatch", T, "Edit18", -1, "0", false},
        {"Tenku", "KyusekiB", B, "CheckBox6", -1, "1", false},
        {"Tenku", "MojiB", T, "Edit22", -1, "10.0", false},
        {"Tenku", "tateitiB", B, "CheckBox7", -1, "1", false},
        {"Layer", "Jikoku", T, "Edit27", -1, "SHADO_JIKOKU", false},
        {"Layer", "Touji", T, "Edit28", -1, "SHADO_TOUJI", false},
        {"Layer", "Hekimen", T, "Edit29", -1, "SHADO_HEKIMEN", false},
        {"Layer", "Hwaku", T, "Edit30", -1, "SHADO_HWAKU", false},
        {"Layer", "Htouji", T, "Edit31", -1, "SHADO_HTOJI", false},
        {"Layer", "Nini", T, "Edit32", -1, "SHADO_NINI", false},
        {"Layer", "Tenku", T, "Edit33", -1, "SHADO_TENKU", false},
        {"Layer", "Tmemori", T, "Edit34", -1, "SHADO_TMEMORI", false},
        {"Layer", "Thatch", T, "Edit35", -1, "SHADO_THATCH", false},
        {"Layer", "Tsansya", T, "Edit36", -1, "SHADO_TSANSYA", false},
        {"Layer", "Ttateiti", T, "Edit37", -1, "SHADO_TTATEITI", false},
        {"Layer", "Kyoukai", T, "Edit39", -1, "SHADO_KYOUKAI", false},
        // Applied last at start-up.
        {"Tenku", "IkkatsuA", T, "Edit8", -1, "75", false},
        {"Tenku", "IkkatsuB", T, "Edit40", -1, "300", false},
        {"Tenku", "Kaiten", B, "CheckBox10", -1, "1", false},
        // The regulation check.
        {"Kisei", "kubun", I, "RadioGroup20", -1, "1", false},
        {"Kisei", "takasa", I, "RadioGroup21", -1, "1", false},
        {"Kisei", "jikan", I, "RadioGroup22", -1, "0", false},
        {"Kisei", "kanwa", T, "Edit50", -1, "", false},
        {"Kisei", "haba", T, "Edit51", -1, "", false},
        {"Layer", "Kisei", T, "Edit52", -1, "SHADO_KISEI", false},
        // The colour (index) a layer of the table gets when a drawing makes it; a layer that exists
        // keeps its own. Told apart at a glance: the check red, the contours green, hatch beside its grid.
        {"LayerColor", "Jikoku", I, "Edit27", -1, "4", false},
        {"LayerColor", "Touji", I, "Edit28", -1, "3", false},
        {"LayerColor", "Hekimen", I, "Edit29", -1, "5", false},
        {"LayerColor", "Hwaku", I, "Edit30", -1, "8", false},
        {"LayerColor", "Htouji", I, "Edit31", -1, "6", false},
        {"LayerColor", "Nini", I, "Edit32", -1, "2", false},
        {"LayerColor", "Tenku", I, "Edit33", -1, "7", false},
        {"LayerColor", "Tmemori", I, "Edit34", -1, "9", false},
        {"LayerColor", "Thatch", I, "Edit35", -1, "30", false},
        {"LayerColor", "Tsansya", I, "Edit36", -1, "140", false},
        {"LayerColor", "Ttateiti", I, "Edit37", -1, "40", false},
        {"LayerColor", "Kyoukai", I, "Edit39", -1, "210", false},
        {"LayerColor", "Kisei", I, "Edit52", -1, "1", false},
        // The day, the clock, the longitude and the legend.
        {"Common", "hiduke", I, "RadioGroup60", -1, "0", false},
        {"Common", "gappi", T, "Edit60", -1, "12-22", false},
        {"Common", "sekii", T, "Edit61", -1, "-23.45", false},
        {"Common", "jikokukei", I, "RadioGroup61", -1, "0", false},
        {"Common", "keido", T, "Edit62", -1, "135", false},
        {"Common", "hanrei", B, "CheckBox60", -1, "1", false},
        {"Layer", "Hanrei", T, "Edit63", -1, "SHADO_HANREI", false},
        // The greatest height.
        {"Kisei", "saidai", I, "RadioGroup30", -1, "0", false},
        {"Kisei", "sakuzu", B, "CheckBox30", -1, "0", false},
        {"Layer", "Kentou", T, "Edit64", -1, "SHADO_KENTOU", false},
        // The sky-factor check of a slope limit.
        {"TenkuHantei", "youto", T, "ComboBox70", -1, "第一種中高層住居専用地域", false},
        {"TenkuHantei", "syasen", I, "RadioGroup70", -1, "0", false},
        {"TenkuHantei", "youseki", T, "Edit70", -1, "200", false},
        {"TenkuHantei", "tekiyou", T, "Edit71", -1, "", false},
        {"TenkuHantei", "hen", T, "Edit72", -1, "", false},
        {"TenkuHantei", "fukuin", T, "Edit73", -1, "6", false},
        {"TenkuHantei", "koutai", T, "Edit74", -1, "0", false},
        {"TenkuHantei", "suimen", T, "Edit75", -1, "0", false},
        {"TenkuHantei", "yoyuu", T, "Edit76", -1, "0", false},
        {"TenkuHantei", "saidai", I, "RadioGroup71", -1, "0", false},
        {"TenkuHantei", "sakuzu", B, "CheckBox70", -1, "0", false},
    };
    // The order of the table is the order in which LoadSettings applies the rows.
    k.insert(k.end(), rest.begin(), rest.end());
    return k;
  }();
  return keys;
}

namespace {

// ASCII-only case folding, so FindSettingKey matches names the way TIniFile does.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Applies a value already converted to the key's type.
void Apply(TForm1& form, const TSettingKey& key, const std::string& text, int number, bool flag) {
  // Text goes to an edit or a combo box, Boolean to a check-list item or a check box, Integer to
  // the form's bounds, a layer colour, a radio group or an up-down, tried in that order; a name
  // matching none changes nothing.
  const std::string_view control = key.Control;
  if (key.Type == TSettingType::Text) {
    if (auto* e = form.Find<TEdit>(control)) {
      e->Text = text;
    } else if (auto* c = form.Find<TComboBox>(control)) {
      // A drop-down list keeps the item of the text (none when the text is not one of them).
      const auto it = std::find(c->Items.begin(), c->Items.end(), text);
      // E.g. a saved use zone that is not among ComboBox70's items leaves its text and index
      // unchanged.
      if (it != c->Items.end()) {
        c->Text = text;
        c->ItemIndex = static_cast<int>(it - c->Items.begin());
      }
    }
  } else if (key.Type == TSettingType::Boolean) {
    if (key.Item >= 0) {
      form.CheckListBox1.Checked.at(static_cast<std::size_t>(key.Item)) = flag;
    } else if (auto* c = form.Find<TCheckBox>(control)) {
      c->Checked = flag;
    }
  } else if (control == "Form.Left") {
    form.Left = number;
  } else if (control == "Form.Top") {
    form.Top = number;
  } else if (control == "Form.Width") {
    // Width and height only grow: a stored 300 against a width of 400 keeps 400, and the 0 that
    // LoadSettings passes for a missing value keeps the current size.
    form.Width = std::max(form.Width, number);
  } else if (control == "Form.Height") {
    form.Height = std::max(form.Height, number);
  } else if (form.Find<TEdit>(control)) {
    // An Integer row naming an edit is a LayerColor row; the edit's text is left alone.
    form.LayerColors[std::string(control)] = number;  // the colour of the layer the edit names
  } else if (auto* g = form.Find<TRadioGroup>(control)) {
    g->SetItemIndex(number);
    // RadioGroup4 takes RadioGroup2's index on every load and apply.
    if (g == &form.RadioGroup2) form.RadioGroup4.SetItemIndex(number);
  } else if (auto* u = form.Find<TUpDown>(control)) {
    u->SetPosition(number);
  }
}

}  // namespace

// Case-insensitive; the first matching row is returned, null when none matches.
const TSettingKey* FindSettingKey(std::string_view section, std::string_view key) {
  for (const auto& k : SettingKeys())
    if (SameName(k.Section, section) && SameName(k.Key, key)) return &k;
  return nullptr;
}

void LoadSettings(TForm1& form, const TIniFile& ini) {
  std::optional<int> left, top;
  for (const auto& key : SettingKeys()) {
    if (key.WriteOnly) continue;
    const std::string_view control = key.Control;
    if (control == "Form.Left" || control == "Form.Top") {
      // A missing or malformed position centres the window.
      if (ini.Read(key.Section, key.Key)) {
        const int sentinel = INT32_MIN;
        const int v = ini.ReadInteger(key.Section, key.Key, sentinel);
        if (v != sentinel) (control == "Form.Left" ? left : top) = v;
      }
      continue;
    }
    if (control == "Form.Width" || control == "Form.Height") {
      // A missing width or height reads as 0, which Apply's max leaves without effect.
      Apply(form, key, {}, ini.ReadInteger(key.Section, key.Key, 0), false);
      continue;
    }
    switch (key.Type) {
      case TSettingType::Text:
        Apply(form, key, ini.ReadString(key.Section, key.Key, key.Default), 0, false);
        break;
      case TSettingType::Integer:
        // Every Integer row that reaches here has numeric default text, so stoi has a number to
        // convert.
        Apply(form, key, {}, ini.ReadInteger(key.Section, key.Key, std::stoi(key.Default)), false);
        break;
      case TSettingType::Boolean:
        // Any default other than "0" means true.
        Apply(form, key, {}, 0, ini.ReadBool(key.Section, key.Key, std::string_view(key.Default) != "0"));
        break;
    }
  }
  // Placed after the loop, so the loaded width and height are used; the result is stored in the
  // form and passed to the front end.
  const TWindowPos pos = PlaceWindow(left, top, form.Width, form.Height, form.Ui().ScreenSize());
  form.Left = pos.Left;
  form.Top = pos.Top;
  form.Ui().PlaceWindow(pos);
}

std::string SettingValue(const TForm1& form, const TSettingKey& key) {
  const std::string_view control = key.Control;
  switch (key.Type) {
    case TSettingType::Text:
      if (auto* e = form.Find<TEdit>(control)) return e->Text;
      if (auto* c = form.Find<TComboBox>(control)) return c->Text;
      return {};
    case TSettingType::Boolean: {
      bool v = false;
      if (key.Item >= 0) v = form.CheckListBox1.Checked.at(static_cast<std::size_t>(key.Item));
      else if (auto* c = form.Find<TCheckBox>(control)) v = c->Checked;
      return v ? "1" : "0";
    }
    case TSettingType::Integer:
      if (control == "Form.Left") return std::to_string(form.Left);
      if (control == "Form.Top") return std::to_string(form.Top);
      if (control == "Form.Width") return std::to_string(form.Width);
      if (control == "Form.Height") return std::to_string(form.Height);
      if (form.Find<TEdit>(control)) {
        const auto it = form.LayerColors.find(std::string(control));
        // A layer with no colour recorded is saved as 7.
        return std::to_string(it == form.LayerColors.end() ? 7 : it->second);
      }
      if (auto* g = form.Find<TRadioGroup>(control)) return std::to_string(g->ItemIndex);
      if (auto* u = form.Find<TUpDown>(control)) return std::to_string(u->Position);
      // A control name that resolves to none of these kinds gives empty text.
      return {};
  }
  return {};
}

void StoreSettings(TForm1& form, TIniFile& ini) {
  // The front end's current window position is read first, so a window the user moved is saved
  // where it now is.
  const TWindowPos pos = form.Ui().WindowPosition();
  form.Left = pos.Left;
  form.Top = pos.Top;
  // Every row is written, write-only ones included; existing lines keep their place and key
  // spelling.
  for (const auto& key : SettingKeys()) ini.WriteString(key.Section, key.Key, SettingValue(form, key));
}

bool ApplySetting(TForm1& form, std::string_view section, std::string_view key, std::string_view value) {
  const TSettingKey* k = FindSettingKey(section, key);
  // Unknown keys and write-only rows are refused with false and change nothing.
  if (!k || k->WriteOnly) return false;
  // Converted as the file's reader converts, so a value behaves as it would in the file.
  TIniFile one;
  // The value goes through WriteString and the Read functions, so e.g. "$10" for an Integer row
  // gives 16.
  one.WriteString(k->Section, k->Key, value);
  switch (k->Type) {
    case TSettingType::Text:
      Apply(form, *k, std::string(value), 0, false);
      break;
    case TSettingType::Integer: {
      // A malformed value falls back to the control's current value, so e.g. "abc" for
      // RadioGroup20 leaves its index as it was.
      const int current = std::stoi(SettingValue(form, *k));
      Apply(form, *k, {}, one.ReadInteger(k->Section, k->Key, current), false);
      break;
    }
    case TSettingType::Boolean:
      // The current check state is the fallback, so an unreadable value changes nothing.
      Apply(form, *k, {}, 0, one.ReadBool(k->Section, k->Key, SettingValue(form, *k) == "1"));
      break;
  }
  return true;
}

}  // namespace shado::form
