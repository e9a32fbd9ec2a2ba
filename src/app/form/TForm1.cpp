/*
 * Builds the main window's model of controls and passes every later change of a control to the
 * front end. The constructor registers each control member once through Add, which sets its name,
 * tab page, parent and captions and appends it to controls_; FindControl and NotifyAll walk that
 * list. BuildControls gives each tab its startup values, then disables the stop buttons and the
 * building commands. The Set methods change a field and then call ui_.ControlChanged, so code that
 * writes a control's fields directly sends no notice until NotifyAll. Messages also go through
 * ui_.
 */
#include "app/form/TForm1.h"

#include <utility>

#include "base/Version.h"

namespace shado::form {

// Text for the about label on the 設定２ tab.
std::string TForm1::VersionText() { return std::string("Version ") + base::ProgramVersionText(); }

std::string TForm1::WindowCaption() { return std::string("Shado ") + base::ProgramVersion(); }


// BuildControls sends no notices, so the front end learns the startup state through NotifyAll or
// by reading the controls itself.
TForm1::TForm1(IFormUi& ui, TFormPaths paths) : ui_(ui), paths_(std::move(paths)) { BuildControls(); }

// Stores the address of the member, so controls_ points into the form itself. A null parent
// becomes the empty name, meaning the control sits directly on its page. Page -1 marks controls
// that are on no tab: the page control, the progress bar and the popup menus. The control is
// returned, so a caller can chain one field assignment onto the call. A control added twice would
// be listed twice.
template <class T>
T& TForm1::Add(T& control, const char* name, int page, const char* parent, std::string caption, std::string hint) {
  control.Name = name;
  control.Page = page;
  control.Parent = parent ? parent : "";
  control.Caption = std::move(caption);
  control.Hint = std::move(hint);
  controls_.push_back(&control);
  return control;
}

namespace {

// Writes Enabled directly with no notice, so it suits only the build, before the front end reads
// the controls.
void Disable(std::initializer_list<TControl*> controls) {
  for (auto* c : controls) c->Enabled = false;
}

// Returns the same edit, so it wraps an Add call. An omitted unit leaves Unit empty.
TEdit& WithText(TEdit& e, std::string text, std::string unit = {}) {
  e.Text = std::move(text);
  e.Unit = std::move(unit);
  return e;
}

}  // namespace

// The order of the Add calls is the order of controls_, and so the order in which NotifyAll
// reports. A parent is given by name and is not checked against the names added.
void TForm1::BuildControls() {
  // Shared items of the three evaluation-step radio groups (RadioGroup5, RadioGroup6,
  // RadioGroup3), each of which starts at index 1.
  const std::vector<std::string> steps = {"10秒", "30秒", "60秒"};

  Add(PageControl1, "PageControl1", -1, nullptr);
  // The page numbers passed to Add index this list, 0 to 7.
  PageControl1.Pages = {" 時刻", "等時間", "特定点", "天空１", "天空２", " 設定１", "設定２", "天空３"};
  Add(ProgressBar1, "ProgressBar1", -1, nullptr);

  // [0] 時刻
  Add(Panel1, "Panel1", 0, nullptr);
  Panel1.Width = Panel1.Height = 148;
  Add(Image2, "Image2", 0, "Panel1");
  Image2.Width = Image2.Height = 148;
  Add(UpDown3, "UpDown3", 0, nullptr, "", "左右に回転");
  Add(UpDown4, "UpDown4", 0, nullptr, "", "上下に回転");
  Add(CheckBox1, "CheckBox1", 0, nullptr, "直下", "仮想の直下線分を表示").Checked = true;
  Add(SpeedButton2, "SpeedButton2", 0, nullptr, "", "表示中のイメージを描画").Flat = true;
  Add(RadioGroup1, "RadioGroup1", 0, nullptr).Items = {"冬至", "秋春", "夏至"};
  RadioGroup1.ItemIndex = 0;
  Add(GroupBox3, "GroupBox3", 0, nullptr);
  WithText(Add(Edit2, "Edit2", 0, "GroupBox3", "時刻"), "8.0");
  WithText(Add(Edit7, "Edit7", 0, "GroupBox3", "～"), "16.0", "時");
  WithText(Add(Edit11, "Edit11", 0, "GroupBox3", "間隔"), "1.0", "時間");
  Add(GroupBox8, "GroupBox8", 0, nullptr, "測定面の高さ");
  WithText(Add(Edit4, "Edit4", 0, "GroupBox8"), "4.0", "ｍ");
  Add(GroupBox2, "GroupBox2", 0, nullptr);
  Add(ComboBox1, "ComboBox1", 0, "GroupBox2", "", "主要都市の緯度を採用");
  ComboBox1.Text = "都市参照";
  ComboBox1.DropDownCount = 16;
  ComboBox1.FontName = "ＭＳ ゴシック";
  WithText(Add(Edit3, "Edit3", 0, "GroupBox2", "緯度"), "36", "度");
  WithText(Add(Edit5, "Edit5", 0, "GroupBox2"), "0", "分");
  WithText(Add(Edit23, "Edit23", 0, "GroupBox2"), "0");
  WithText(Add(Edit12, "Edit12", 0, "GroupBox2", "真北"), "90.0");
  Add(SpeedButton1, "SpeedButton1", 0, "GroupBox2", "...", "２点指示で真北を設定").Flat = true;
  Add(Button2, "Button2", 0, nullptr, "取得", "建物の図形を選択（右クリックで前回取得した建物）");
  Add(Button17, "Button17", 0, nullptr, "ｱﾆﾒ", "時間ごとの日影線を表示");
  Add(Button3, "Button3", 0, nullptr, "時刻", "時刻日影図を作成");
  Add(Button10, "Button10", 0, nullptr, "中止", "アニメ、時刻日影の描画を中止");
  Add(PopupMenu2, "PopupMenu2", -1, nullptr);
  PopupMenu2.Items = {{"N8", "直前に取得した図形を採用", false},
                      {"N6", "その１つ前に取得した図形を採用", false},
                      {"N7", "-", true},
                      {"N5", "取り消し", true}};

  // [1] 等時間
  Add(GroupBox4, "GroupBox4", 1, nullptr, "等時間日影図");
  Add(CheckListBox1, "CheckListBox1", 1, "GroupBox4");
  // Uses integer tenths to avoid formatting doubles: i = 0 gives 15, "1.5Hr"; i = 13 gives 80,
  // "8.0Hr". That is fourteen items in half-hour steps.
  for (int i = 0; i < 14; ++i) {
    const int tenths = 15 + 5 * i;
    CheckListBox1.Items.push_back(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "Hr");
  }
  // Checked runs parallel to Items, so it gets one flag per item, all off at start.
  CheckListBox1.Checked.assign(14, false);
  CheckListBox1.Columns = 3;  // five rows: the tab stays short
  Add(RadioGroup5, "RadioGroup5", 1, "GroupBox4", "評価時間").Items = steps;
  RadioGroup5.ItemIndex = 1;
  Add(Label22, "Label22", 1, "GroupBox4");
  Add(Label2, "Label2", 1, "GroupBox4");
  Add(Button6, "Button6", 1, "GroupBox4", "等時間日影");
  Add(Button7, "Button7", 1, "GroupBox4", "中止");
  Add(GroupBox9, "GroupBox9", 1, nullptr, "壁面/壁面等時間");
  Add(CheckBox4, "CheckBox4", 1, "GroupBox9", "壁線上に描く").Checked = true;
  Add(RadioGroup6, "RadioGroup6", 1, "GroupBox9", "評価時間").Items = steps;
  RadioGroup6.ItemIndex = 1;
  Add(CheckBox12, "CheckBox12", 1, "GroupBox9", "ブロックとして作成");
  Add(Label24, "Label24", 1, "GroupBox9");
  Add(Label26, "Label26", 1, "GroupBox9");
  Add(Button5, "Button5", 1, "GroupBox9", "壁面/壁面等時間", "壁面線分を選択");

  // [2] 特定点
  Add(Button21, "Button21", 2, nullptr, "特定点連続指示");
  Add(Button22, "Button22", 2, nullptr, "特定点一括取得");
  Add(Button4, "Button4", 2, nullptr, "特定点").Visible = false;
  Add(Button15, "Button15", 2, nullptr, "作成");
  Add(Button23, "Button23", 2, nullptr, "再計算");
  Add(StringGrid2, "StringGrid2", 2, nullptr, "", "右クリックで順位反転");
  // Column counts are set before rows exist; StringGrid70 below also sets its rows, so it can
  // write its header.
  StringGrid2.SetColCount(11);
  StringGrid2.RowSelect = true;
  StringGrid2.RowMoving = true;
  StringGrid2.PopupMenu = "PopupMenu1";
  Add(Edit41, "Edit41", 2, nullptr, "番号修正");
  WithText(Add(Edit6, "Edit6", 2, nullptr, "測定面の高さ"), "0.0", "ﾒｰﾄﾙ");
  Add(RadioGroup3, "RadioGroup3", 2, nullptr).Items = steps;
  RadioGroup3.ItemIndex = 1;

  // [3] 天空１
  WithText(Add(Edit19, "Edit19", 3, nullptr, "図面の尺度"), "100.0");
  Add(SpeedButton8, "SpeedButton8", 3, nullptr, "...", "DIMSCALEを取得").Flat = true;
  WithText(Add(Edit17, "Edit17", 3, nullptr, "測定面高さ"), "0");
  Add(RadioGroup2, "RadioGroup2", 3, nullptr, "求積対象").Items = {"AREA", "計画建物", "適合建物"};
  RadioGroup2.ItemIndex = 0;
  Add(GroupBox6, "GroupBox6", 3, nullptr, "type A ");
  Add(CheckBox3, "CheckBox3", 3, "GroupBox6", "求積表");
  Add(CheckBox5, "CheckBox5", 3, "GroupBox6", "位置表");
  // Read-only, so its value is changed only through UpDown2, associated with it below.
  WithText(Add(Edit16, "Edit16", 3, "GroupBox6", "測定点No."), "1").ReadOnly = true;
  Add(UpDown2, "UpDown2", 3, "GroupBox6");
  WithText(Add(Edit15, "Edit15", 3, "GroupBox6", "半径"), "25");
  WithText(Add(Edit13, "Edit13", 3, "GroupBox6", "目盛"), "30");
  WithText(Add(Edit20, "Edit20", 3, "GroupBox6", "文字"), "1.5");
  WithText(Add(Edit18, "Edit18", 3, "GroupBox6", "ﾊｯﾁ"), "20");
  WithText(Add(Edit8, "Edit8", 3, "GroupBox6", "一括作図のXピッチ"), "50");
  Add(Button8, "Button8", 3, "GroupBox6", "測定点指示", "測定位置を指示");
  Add(GroupBox10, "GroupBox10", 3, nullptr, "type B ");
  Add(CheckBox6, "CheckBox6", 3, "GroupBox10", "求積表").Checked = true;
  Add(CheckBox7, "CheckBox7", 3, "GroupBox10", "位置表").Checked = true;
  WithText(Add(Edit14, "Edit14", 3, "GroupBox10", "測定点No."), "1");
  Add(UpDown6, "UpDown6", 3, "GroupBox10");
  WithText(Add(Edit21, "Edit21", 3, "GroupBox10", "半径"), "250");
  WithText(Add(Edit24, "Edit24", 3, "GroupBox10", "目盛"), "30");
  WithText(Add(Edit22, "Edit22", 3, "GroupBox10", "文字"), "15");
  WithText(Add(Edit25, "Edit25", 3, "GroupBox10", "ﾊｯﾁ"), "20");
  WithText(Add(Edit40, "Edit40", 3, "GroupBox10", "一括作図のXピッチ"), "500");
  Add(Button11, "Button11", 3, "GroupBox10", "測定点指示", "測定位置を指示");
  Add(CheckBox10, "CheckBox10", 3, nullptr, "天空図回転", "方位に合わせて天空図を回転").Checked = true;
  // Both point-number spinners run from 1 to 9999 and start at 1, matching their edits' "1".
  for (auto* ud : {&UpDown2, &UpDown6}) {
    ud->Min = 1;
    ud->Max = 9999;
    ud->Position = 1;
  }
  // With an associate set, SetPosition also reports the edit.
  UpDown2.Associate = &Edit16;
  UpDown6.Associate = &Edit14;

  // [4] 天空２
  Add(Button12, "Button12", 4, nullptr, "測定点連続指示");
  Add(Button16, "Button16", 4, nullptr, "測定点一括取得");
  Add(RadioGroup4, "RadioGroup4", 4, nullptr).Items = {"AREA", "計画", "適合"};
  RadioGroup4.ItemIndex = 0;
  Add(Edit10, "Edit10", 4, nullptr, "番号修正");
  Add(Edit26, "Edit26", 4, nullptr, "高さ修正");
  Add(StringGrid1, "StringGrid1", 4, nullptr, "", "右クリックで順位反転");
  StringGrid1.SetColCount(7);
  StringGrid1.PopupMenu = "PopupMenu1";
  Add(Button13, "Button13", 4, nullptr, "作図(A)");
  Add(Button14, "Button14", 4, nullptr, "作図(B)");
  Add(CheckBox9, "CheckBox9", 4, nullptr, "↓");
  Add(Button9, "Button9", 4, nullptr, "再計算", "天空率の計算だけを行います");
  Add(Button18, "Button18", 4, nullptr, "一括(A)");
  Add(Button24, "Button24", 4, nullptr, "一括(B)");
  Add(PopupMenu1, "PopupMenu1", -1, nullptr);
  PopupMenu1.Items = {{"N2", "順位を反転", true}, {"N3", "-", true}, {"N1", "すべてをクリップボードにコピー", true}};

  // [5] 設定１
  Add(GroupBox5, "GroupBox5", 5, nullptr, "画層");
  WithText(Add(Edit27, "Edit27", 5, "GroupBox5", "時刻"), "SHADO_JIKOKU");
  WithText(Add(Edit28, "Edit28", 5, "GroupBox5", "等時間"), "SHADO_TOUJI");
  WithText(Add(Edit29, "Edit29", 5, "GroupBox5", "壁面"), "SHADO_HEKIMEN");
  WithText(Add(Edit30, "Edit30", 5, "GroupBox5", "(枠)"), "SHADO_HWAKU");
  WithText(Add(Edit31, "Edit31", 5, "GroupBox5", "(等時)"), "SHADO_HTOJI");
  WithText(Add(Edit32, "Edit32", 5, "GroupBox5", "特定点"), "SHADO_NINI");
  WithText(Add(Edit33, "Edit33", 5, "GroupBox5", "天空図"), "SHADO_TENKU");
  WithText(Add(Edit34, "Edit34", 5, "GroupBox5", "(目盛)"), "SHADO_TMEMORI");
  WithText(Add(Edit35, "Edit35", 5, "GroupBox5", "(ﾊｯﾁ)"), "SHADO_THATCH");
  WithText(Add(Edit36, "Edit36", 5, "GroupBox5", "(三斜)"), "SHADO_TSANSYA");
  WithText(Add(Edit37, "Edit37", 5, "GroupBox5", "(位置)"), "SHADO_TTATEITI");
  WithText(Add(Edit39, "Edit39", 5, "GroupBox5", "境界線"), "SHADO_KYOUKAI");
  Add(GroupBox11, "GroupBox11", 5, nullptr, "共通");
  WithText(Add(Edit38, "Edit38", 5, "GroupBox11", "文字高さ"), "300.0", "(実寸)");
  Add(GroupBox7, "GroupBox7", 5, nullptr, "等時間・壁面等時間");
  Add(CheckBox8, "CheckBox8", 5, "GroupBox7", "ｽﾑｰｼﾞﾝｸﾞ係数").Checked = true;
  WithText(Add(Edit9, "Edit9", 5, "GroupBox7"), "4").ReadOnly = true;
  Add(UpDown5, "UpDown5", 5, "GroupBox7");
  // Range 2 to 20, starting at 4, matching Edit9's "4".
  UpDown5.Min = 2;
  UpDown5.Max = 20;
  UpDown5.Position = 4;
  UpDown5.Associate = &Edit9;

  // [6] 設定２
  Add(GroupBox12, "GroupBox12", 6, nullptr, "等時間");
  Add(CheckBox2, "CheckBox2", 6, "GroupBox12", "評価時間を 1/10 に");
  Add(GroupBox13, "GroupBox13", 6, nullptr, "時刻日影図");
  Add(CheckBox11, "CheckBox11", 6, "GroupBox13", "時刻のみ記入（方位角不要）").Checked = true;
  Add(Button20, "Button20", 6, nullptr, "境界線作成", "敷地の線分を選択");
  Add(Button19, "Button19", 6, nullptr, "線分化");
  WithText(Add(Edit1, "Edit1", 6, nullptr, "", "予備の設定値 (1～10)：線分化では使われません"), "5").ReadOnly = true;
  Add(UpDown1, "UpDown1", 6, nullptr, "", "予備の設定値 (1～10)：線分化では使われません");
  // Range 1 to 10, starting at 5, matching Edit1's "5".
  UpDown1.Min = 1;
  UpDown1.Max = 10;
  UpDown1.Position = 5;
  UpDown1.Associate = &Edit1;
  Add(Button1, "Button1", 6, nullptr, "輪郭作成").Visible = false;
  Add(GroupBox1, "GroupBox1", 6, nullptr);
  Add(Image1, "Image1", 6, "GroupBox1");
  Image1.Width = Image1.Height = 32;
  Add(LabelAbout1, "LabelAbout1", 6, "GroupBox1", kAboutText);
  Add(LabelAbout2, "LabelAbout2", 6, "GroupBox1", VersionText());

  // [1] 等時間: 日影規制
  Add(GroupBox20, "GroupBox20", 1, nullptr, "日影規制");
  Add(RadioGroup20, "RadioGroup20", 1, "GroupBox20", "規制値 (5m/10m)").Items = {
      "3h/2h", "4h/2.5h", "5h/3h", "2h/1.5h 寒冷地", "3h/2h 寒冷地", "4h/2.5h 寒冷地"};
  RadioGroup20.ItemIndex = 1;
  Add(RadioGroup21, "RadioGroup21", 1, "GroupBox20", "測定面").Items = {"1.5m", "4.0m", "6.5m"};
  RadioGroup21.ItemIndex = 1;
  Add(RadioGroup22, "RadioGroup22", 1, "GroupBox20", "時間帯").Items = {"8-16時", "9-15時"};
  RadioGroup22.ItemIndex = 0;
  Add(Edit50, "Edit50", 1, "GroupBox20", "緩和 辺:幅m", "道路・水面等に接する辺と幅 (例 2:6)");
  WithText(Add(Edit51, "Edit51", 1, "GroupBox20", "指示幅", "規制判定で指示する辺の道路・水面等の幅"), "", "m");
  Add(Label30, "Label30", 1, "GroupBox20");
  Add(Button30, "Button30", 1, "GroupBox20", "規制判定", "敷地の線分を選択");
  // Its layer name lives on page 5 in GroupBox5, though it is added here beside the regulation
  // controls.
  WithText(Add(Edit52, "Edit52", 5, "GroupBox5", "日影規制"), "SHADO_KISEI");
  Add(RadioGroup30, "RadioGroup30", 1, "GroupBox20", "最大高さの求め方").Items = {"倍率", "押出し"};
  RadioGroup30.ItemIndex = 0;
  Add(CheckBox30, "CheckBox30", 1, "GroupBox20", "最大高さの建物を作図");
  Add(Button40, "Button40", 1, "GroupBox20", "最大高さ", "規制に適合する最大の高さ (敷地の線分を選択)");
  WithText(Add(Edit64, "Edit64", 5, "GroupBox5", "最大高さ"), "SHADO_KENTOU");

  // [0] 時刻: the day and the clock beside the season, the longitude beside the latitude
  Add(RadioGroup60, "RadioGroup60", 0, nullptr, "日").Items = {"季節", "月日", "赤緯"};
  RadioGroup60.ItemIndex = 0;
  WithText(Add(Edit60, "Edit60", 0, nullptr, "月日", "MM-DD または YYYY-MM-DD"), "12-22");
  WithText(Add(Edit61, "Edit61", 0, nullptr, "赤緯", "太陽の赤緯（度）"), "-23.45", "度");
  Add(RadioGroup61, "RadioGroup61", 0, nullptr, "時刻").Items = {"真太陽時", "中央標準時"};
  RadioGroup61.ItemIndex = 0;
  WithText(Add(Edit62, "Edit62", 0, "GroupBox2", "経度", "東経（度 または 度:分:秒）"), "135", "度");
  Add(Button60, "Button60", 0, nullptr, "倍率表", "日影倍率表を作図");
  WithText(Add(Edit63, "Edit63", 5, "GroupBox5", "凡例"), "SHADO_HANREI");
  Add(CheckBox60, "CheckBox60", 5, "GroupBox11", "凡例を記入", "緯度・日・時刻系などの凡例を図に記入").Checked = true;

  // [7] 天空３: the sky-factor check of a slope limit
  Add(ComboBox70, "ComboBox70", 7, nullptr, "用途地域");
  // The names of the rule table of the check, in its order.
  ComboBox70.Items = {"第一種低層住居専用地域", "第二種低層住居専用地域", "第一種中高層住居専用地域",
                      "第二種中高層住居専用地域", "第一種住居地域", "第二種住居地域", "準住居地域", "田園住居地域",
                      "近隣商業地域", "商業地域", "準工業地域", "工業地域", "工業専用地域"};
  // Index and text are set together, so the combo shows its selection. Index 2 must stay in step
  // with the order of Items above.
  ComboBox70.ItemIndex = 2;  // 第一種中高層住居専用地域
  ComboBox70.Text = ComboBox70.Items[2];
  ComboBox70.DropDownCount = 13;
  Add(RadioGroup70, "RadioGroup70", 7, nullptr, "斜線").Items = {"道路", "隣地", "北側"};
  RadioGroup70.ItemIndex = 0;
  WithText(Add(Edit70, "Edit70", 7, nullptr, "容積率", "道路斜線の適用距離を決める容積率"), "200", "%");
  WithText(Add(Edit71, "Edit71", 7, nullptr, "適用距離", "空欄のときは容積率から (道路斜線)"), "", "m");
  WithText(Add(Edit72, "Edit72", 7, nullptr, "道路の辺", "0 から (南西の頂点から左回り)。空欄: 判定で敷地の辺を指示"), "");
  WithText(Add(Edit73, "Edit73", 7, nullptr, "幅員", "前面道路の幅員"), "6", "m");
  WithText(Add(Edit74, "Edit74", 7, nullptr, "後退距離", "建物の境界線からの後退距離"), "0", "m");
  WithText(Add(Edit75, "Edit75", 7, nullptr, "水面等", "道路の反対側の水面・公園・広場の幅"), "0", "m");
  WithText(Add(Edit76, "Edit76", 7, nullptr, "余裕", "適合建築物の天空率に加える安全率 (例 0.02)"), "0", "%");
  Add(Button70, "Button70", 7, nullptr, "判定", "敷地の線分を選択");
  Add(Button71, "Button71", 7, nullptr, "中止");
  Add(Button72, "Button72", 7, nullptr, "作図", "適合建築物・測定点・天空率比較表を作図");
  Add(Button73, "Button73", 7, nullptr, "最大高さ", "全測定点で適合する最大の高さ (敷地の線分を選択)");
  Add(RadioGroup71, "RadioGroup71", 7, nullptr, "最大高さの求め方").Items = {"倍率", "押出し"};
  RadioGroup71.ItemIndex = 0;
  Add(CheckBox70, "CheckBox70", 7, nullptr, "最大高さの建物を作図");
  Add(Label70, "Label70", 7, nullptr);
  Add(StringGrid70, "StringGrid70", 7, nullptr, "", "天空率比較表");
  StringGrid70.SetColCount(6);
  // Two rows: row 0 holds the header written below, and row 1 is the first data row.
  StringGrid70.SetRowCount(2);
  {
    const char* heads[] = {"測定点", "位置 (X, Y)", "適合建築物", "計画建築物", "差", "判定"};
    // Fills the header cells of row 0 across all six columns.
    for (int c = 0; c < 6; ++c) StringGrid70.SetCell(c, 0, heads[c]);
  }

  // The commands that need a building, and the stop buttons, start disabled. 境界線作成, the two-click
  // north and the drawing scale read the drawing only and are there from the start.
  Disable({&Button10, &Button7, &Button71});
  // Whatever BuildingCommands returns starts disabled, without notices, like the stop buttons
  // above.
  for (TControl* c : BuildingCommands()) c->Enabled = false;
}

// Linear scan with an exact, case-sensitive match on the designer name. Returns nullptr for a name
// never passed to Add.
TControl* TForm1::FindControl(std::string_view name) const {
  for (auto* c : controls_)
    if (c->Name == name) return c;
  return nullptr;
}

// The field is changed before the notice, so the front end reads the new value. The same order
// holds in each setter below.
void TForm1::SetText(TEdit& edit, std::string text) {
  edit.Text = std::move(text);
  ui_.ControlChanged(edit);
}

void TForm1::SetCaption(TControl& control, std::string caption) {
  control.Caption = std::move(caption);
  ui_.ControlChanged(control);
}

void TForm1::SetEnabled(TControl& control, bool enabled) {
  control.Enabled = enabled;
  ui_.ControlChanged(control);
}

void TForm1::SetChecked(TCheckBox& box, bool checked) {
  box.Checked = checked;
  ui_.ControlChanged(box);
}

void TForm1::SetItemIndex(TRadioGroup& group, int index) {
  group.SetItemIndex(index);
  ui_.ControlChanged(group);
}

// The associated edit is reported too, so the front end refreshes the pair together.
void TForm1::SetPosition(TUpDown& updown, int position) {
  updown.SetPosition(position);
  ui_.ControlChanged(updown);
  if (updown.Associate) ui_.ControlChanged(*updown.Associate);
}

// The position is not checked against Max here.
void TForm1::SetProgress(int position) {
  ProgressBar1.Position = position;
  ui_.ControlChanged(ProgressBar1);
}

void TForm1::SetProgressMax(int max) {
  ProgressBar1.Max = max;
  ui_.ControlChanged(ProgressBar1);
}

// Reports every registered control in registration order. This is the way to publish fields
// written directly, such as the startup state.
void TForm1::NotifyAll() {
  for (auto* c : controls_) ui_.ControlChanged(*c);
}

// Returns whatever the front end's message box returns.
TModalResult TForm1::ShowMessage(const std::string& text, const std::string& caption, TMsgButtons buttons, TMsgIcon icon) {
  return ui_.MessageBox(text, caption, buttons, icon);
}

}  // namespace shado::form
