// Feeds arbitrary bytes to the city list as its file would (UTF-8 or Shift-JIS): every item goes
// into the latitude box and its fields into the latitude inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/form/CityList.h"
#include "app/form/Convert.h"
#include "app/form/FormUi.h"
#include "app/form/TForm1.h"
#include "app/form/TextCodec.h"
#include "geometry/Geometry.h"

using namespace shado::form;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto items = ParseCityList(text);
  if (items.empty()) return 0;
  TRecordingUi ui;
  TForm1 form(ui, TFormPaths::InFolder("/nonexistent/shado-fuzz"));
  form.ComboBox1.Items = items;
  const int n = static_cast<int>(std::min<size_t>(items.size(), 64));
  for (int i = -1; i < n; ++i) {
    form.ComboBox1.ItemIndex = i;
    if (i < 0) form.ComboBox1.Text = items[0];
    form.ComboBox1Change();
    for (const TEdit* e : {&form.Edit3, &form.Edit5, &form.Edit23}) {
      FUZZ_CHECK(IsValidUtf8(e->Text));
      double v = 0;
      (void)shado::TextToNumber(e->Text, v);
      try {
        (void)StrToFloat(e->Text);
        (void)StrToInt(e->Text);
      } catch (const EConvertError&) {
      }
    }
  }
  return 0;
}
