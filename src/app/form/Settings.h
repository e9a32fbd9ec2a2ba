// The settings file: which control each key feeds and its default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/form/IniFile.h"

namespace shado::form {

class TForm1;

enum class TSettingType { Integer, Text, Boolean };

struct TSettingKey {
  const char* Section;
  const char* Key;
  TSettingType Type;
  const char* Control;  // designer name; "Form.Left" / "Form.Top" for the window position
  int Item;             // item of CheckListBox1, else -1
  const char* Default;  // nullptr: no default (the window position is centred; written-only keys)
  bool WriteOnly;       // written at exit, never read
};

// Every key in the order in which start-up applies them.
const std::vector<TSettingKey>& SettingKeys();

// The key with that section and name (ASCII case ignored), or nullptr.
const TSettingKey* FindSettingKey(std::string_view section, std::string_view key);

// Applies every readable key of the file, or its default, to the controls; places the window (stored
// position or centred, re-centred when off screen) and tells the front end where.
void LoadSettings(TForm1& form, const TIniFile& ini);
// Writes every key (the window's current position included) into ini.
void StoreSettings(TForm1& form, TIniFile& ini);

// The value a key would be written with, as text ("1"/"0" for booleans).
std::string SettingValue(const TForm1& form, const TSettingKey& key);
// Applies one value to its control as start-up would (e.g. for --set Section.Key=Value). False when the
// key is unknown or write-only.
bool ApplySetting(TForm1& form, std::string_view section, std::string_view key, std::string_view value);

}  // namespace shado::form
