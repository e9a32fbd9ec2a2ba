// City list, page changes, key filters and the sun inputs.
#include <utility>

#include "app/form/CityList.h"
#include "app/form/Convert.h"
#include "app/form/KeyFilters.h"
#include "app/form/TForm1.h"

namespace shado::form {

void TForm1::ComboBox1Change() {
  const int i = ComboBox1.ItemIndex;
  const std::string item =
      (i >= 0 && i < static_cast<int>(ComboBox1.Items.size())) ? ComboBox1.Items[static_cast<std::size_t>(i)] : ComboBox1.Text;
  const TLatitudeText lat = LatitudeOfCity(item);
  SetText(Edit3, lat.Degrees);
  SetText(Edit5, lat.Minutes);
  SetText(Edit23, lat.Seconds);
  // A line with a longitude (a second field "DDD°MM′") sets 経度 too.
  const std::string lon = LongitudeOfCity(item);
  if (!lon.empty()) SetText(Edit62, lon);
}

void TForm1::PageControl1Change() {
  switch (PageControl1.ActivePageIndex) {
    case 1:
      if (Button6.Enabled && Commands.CheckListBox1Click) Commands.CheckListBox1Click();
      break;
    case 5:
      if (StringGrid1.Row < StringGrid1.FixedRows) {
        StringGrid1.Row = StringGrid1.FixedRows;
        ui_.ControlChanged(StringGrid1);
      }
      break;
    default:
      break;
  }
}

char32_t TForm1::KeyPress(const TControl& control, char32_t key) {
  const TKeyResult r = FilterKey(control.Name, key);
  if (r.EnterAction && &control == &Edit26) {
    // 高さ修正: the typed height goes into the selected row, then the next row is selected.
    const int row = StringGrid1.Row;
    if (!StringGrid1.Cell(1, row).empty() && !StringGrid1.Cell(2, row).empty()) {
      if (!Trim(Edit26.Text).empty()) StringGrid1.SetCell(4, row, Edit26.Text);
      StringGrid1.Row = row + 1 < StringGrid1.RowCount() ? row + 1 : StringGrid1.FixedRows;
      ui_.ControlChanged(StringGrid1);
      // The row chosen shows its name and height, as a click on it does.
      Run("StringGrid1");
    }
  }
  if (r.Focus)
    if (auto* next = FindControl(r.Focus)) ui_.FocusControl(*next);
  return r.Key;
}

char32_t TForm1::FormKeyPress(char32_t key) { return FilterKey(TKeyFilter::Form, "Form1", key).Key; }

TSunTexts TForm1::SunTexts() const {
  TSunTexts t;
  t.LatitudeDeg = Edit3.Text;
  t.LatitudeMin = Edit5.Text;
  t.LatitudeSec = Edit23.Text;
  t.North = Edit12.Text;
  t.FirstTime = Edit2.Text;
  t.LastTime = Edit7.Text;
  t.PlaneHeight = Edit4.Text;
  t.Season = RadioGroup1.ItemIndex;
  t.DayChoice = RadioGroup60.ItemIndex;
  t.Date = Edit60.Text;
  t.Declination = Edit61.Text;
  t.Clock = RadioGroup61.ItemIndex;
  t.Longitude = Edit62.Text;
  return t;
}

TInputError::TInputError(const std::string& caption, const std::string& text, const std::string& problem)
    : std::runtime_error(caption + ": '" + text + "' " + problem) {}

std::string TForm1::FieldCaption(const TEdit& edit) const {
  // The edits without a caption of their own sit after one that has it.
  if (&edit == &Edit5) return "緯度（分）";
  if (&edit == &Edit23) return "緯度（秒）";
  if (&edit == &Edit4) return "測定面の高さ";
  if (&edit == &Edit2) return "開始時刻";
  if (&edit == &Edit7) return "終了時刻";
  return edit.Caption.empty() ? edit.Name : edit.Caption;
}

double TForm1::Number(const TEdit& edit) const {
  double v = 0;
  if (!TextToNumber(edit.Text, v)) throw TInputError(FieldCaption(edit), edit.Text, kNotANumber);
  return v;
}

void TForm1::SetSunConstants() {
  try {
    form::SetSunConstants(Sun, SunTexts());
  } catch (const TSunInputError& e) {
    // The user knows the field by its caption.
    const std::pair<const char*, const TEdit*> fields[] = {
        {"LatitudeDeg", &Edit3}, {"LatitudeMin", &Edit5}, {"LatitudeSec", &Edit23},
        {"North", &Edit12},      {"FirstTime", &Edit2},   {"LastTime", &Edit7},
        {"PlaneHeight", &Edit4}, {"Date", &Edit60},       {"Declination", &Edit61},
        {"Longitude", &Edit62}};
    const std::string problem = e.problem().empty() ? kNotANumber : e.problem();
    for (const auto& [name, edit] : fields)
      if (e.field() == name) throw TInputError(FieldCaption(*edit), e.text(), problem);
    throw TInputError(e.field(), e.text(), problem);
  }
}

}  // namespace shado::form
