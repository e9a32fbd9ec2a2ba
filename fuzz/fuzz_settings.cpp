// Feeds arbitrary bytes to the settings reader as a Shado.ini file (UTF-8, UTF-16 with a mark or
// Shift-JIS): the text is UTF-8, the form takes it, and what the form writes back reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/form/FormUi.h"
#include "app/form/IniFile.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"
#include "app/form/TextCodec.h"

using namespace shado::form;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(IsValidUtf8(text));
  const TIniFile ini = TIniFile::Parse(text);
  for (const auto& s : ini.Sections())
    for (const auto& k : ini.Keys(s)) {
      (void)ini.ReadInteger(s, k, 0);
      (void)ini.ReadBool(s, k, false);
    }
  // The file's own text reads back as the same keys and values (a stray CR before a line end
  // may go: it is not part of any name or value).
  const TIniFile again = TIniFile::Parse(ini.ToString());
  FUZZ_CHECK(again.Sections() == ini.Sections());
  for (const auto& s : ini.Sections()) {
    FUZZ_CHECK(again.Keys(s) == ini.Keys(s));
    for (const auto& k : ini.Keys(s)) FUZZ_CHECK(again.Read(s, k) == ini.Read(s, k));
  }

  const TFormPaths paths = TFormPaths::InFolder("/nonexistent/shado-fuzz");
  TRecordingUi ui;
  TForm1 form(ui, paths);
  LoadSettings(form, ini);
  TIniFile stored = ini;
  StoreSettings(form, stored);
  TRecordingUi ui2;
  TForm1 form2(ui2, paths);
  LoadSettings(form2, TIniFile::Parse(stored.ToString()));
  for (const auto& key : SettingKeys()) {
    if (key.WriteOnly || std::string_view(key.Control).rfind("Form.", 0) == 0) continue;
    if (SettingValue(form, key) != SettingValue(form2, key)) {
      std::fprintf(stderr, "%s.%s: '%s' written, '%s' read back\n", key.Section, key.Key,
                   SettingValue(form, key).c_str(), SettingValue(form2, key).c_str());
      FUZZ_CHECK(!"stored settings read back the same");
    }
  }
  return 0;
}
