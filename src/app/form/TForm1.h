// The tool window of Shado, without a toolkit: every control by its designer name with its value, the
// fields the commands share, and the handlers. A front end shows the controls (IFormUi), writes user
// input into them and calls the handlers; the handlers live in files by subject.
#pragma once

#include <array>
#include <optional>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/form/CommandRegistry.h"
#include "app/form/Controls.h"
#include "app/form/FormPaths.h"
#include "app/form/FormUi.h"
#include "app/form/SunTexts.h"
#include "engine/Sun.h"

namespace shado::form {

// Which arrow of an up-down control was pressed.
enum class TUDBtnType { btNext, btPrev };

// Commands that other modules provide to the form (the preview drawing, the equal-time mesh preview).
// An unset entry does nothing.
struct TFormCommands {
  std::function<bool()> HasBuilding;            // the building model holds at least one edge
  std::function<void(bool makeDxf)> DrawWaku3D;  // redraw the wire preview (and place it in the drawing)
  std::function<void()> CheckListBox1Click;     // the mesh-size preview of the equal-time tab
};

// A control text that does not hold what its command needs. The message names the field by its
// caption, as the user sees it: "文字高さ: 'x' は数値ではありません".
inline constexpr const char* kNotANumber = "は数値ではありません";

class TInputError : public std::runtime_error {
 public:
  TInputError(const std::string& caption, const std::string& text, const std::string& problem);
};

class TForm1 {
 public:
  static constexpr const char* kApplicationTitle = "Shado 2023";
  static constexpr int kClientWidth = 336;
  static constexpr int kClientHeight = 261;
  static constexpr const char* kFontName = "ＭＳ Ｐゴシック";
  static constexpr int kFontSize = 12;  // pixels
  // The about panel of 設定２: what this program is, and its version from the build.
  static constexpr const char* kAboutText =
      "Shado: 日本の建築基準の日影図・天空率図を DXF 図面に作図するツール（図面ホスト内蔵）";
  // "Version 2023.2.9 (1a2b3c4d5e6f)": the project version and the commit it was built from (without
  // the commit when the source was not a git checkout).
  static std::string VersionText();
  // The window's caption: "Shado 2023.2.9", the same project version.
  static std::string WindowCaption();

  explicit TForm1(IFormUi& ui, TFormPaths paths = TFormPaths::User());
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  IFormUi& Ui() { return ui_; }
  const TFormPaths& Paths() const { return paths_; }

  // ---- window ---------------------------------------------------------------------------------------
  std::string Caption = WindowCaption();
  int Left = 0;
  int Top = 0;
  int Width = kClientWidth;    // outer size; the front end sets it to the real frame size before FormCreate
  int Height = kClientHeight;

  TPageControl PageControl1;
  TProgressBar ProgressBar1;

  // ---- [0] 時刻 ---------------------------------------------------------------------------------------
  TImage Panel1, Image2;
  TUpDown UpDown3, UpDown4;
  TCheckBox CheckBox1;
  TButton SpeedButton2;
  TRadioGroup RadioGroup1;
  TGroupBox GroupBox3, GroupBox8, GroupBox2;
  TEdit Edit2, Edit7, Edit11, Edit4;
  TComboBox ComboBox1;
  TEdit Edit3, Edit5, Edit23, Edit12;
  TButton SpeedButton1;
  TButton Button2, Button17, Button3, Button10;
  TPopupMenu PopupMenu2;

  // ---- [1] 等時間 --------------------------------------------------------------------------------------
  TGroupBox GroupBox4, GroupBox9;
  TCheckListBox CheckListBox1;
  TRadioGroup RadioGroup5, RadioGroup6;
  TLabel Label22, Label2, Label24, Label26;
  TButton Button6, Button7, Button5;
  TCheckBox CheckBox4, CheckBox12;

  // ---- [2] 特定点 --------------------------------------------------------------------------------------
  TButton Button21, Button22, Button4, Button15, Button23;
  TStringGrid StringGrid2;
  TEdit Edit41, Edit6;
  TRadioGroup RadioGroup3;

  // ---- [3] 天空１ --------------------------------------------------------------------------------------
  TEdit Edit19, Edit17;
  TButton SpeedButton8;
  TRadioGroup RadioGroup2;
  TGroupBox GroupBox6, GroupBox10;
  TCheckBox CheckBox3, CheckBox5, CheckBox6, CheckBox7, CheckBox10;
  TEdit Edit16, Edit15, Edit13, Edit20, Edit18, Edit8;
  TEdit Edit14, Edit21, Edit24, Edit22, Edit25, Edit40;
  TUpDown UpDown2, UpDown6;
  TButton Button8, Button11;

  // ---- [4] 天空２ --------------------------------------------------------------------------------------
  TButton Button12, Button16;
  TRadioGroup RadioGroup4;
  TEdit Edit10, Edit26;
  TStringGrid StringGrid1;
  TButton Button13, Button14, Button9, Button18, Button24;
  TCheckBox CheckBox9;
  TPopupMenu PopupMenu1;

  // ---- [5] 設定１ --------------------------------------------------------------------------------------
  TGroupBox GroupBox5, GroupBox11, GroupBox7;
  TEdit Edit27, Edit28, Edit29, Edit30, Edit31, Edit32, Edit33, Edit34, Edit35, Edit36, Edit37;
  TEdit Edit39;  // 境界線: the layer of the boundary lines
  TEdit Edit38;
  TCheckBox CheckBox8;
  TEdit Edit9;
  TUpDown UpDown5;

  // ---- [6] 設定２ --------------------------------------------------------------------------------------
  TGroupBox GroupBox12, GroupBox13, GroupBox1;
  TCheckBox CheckBox2, CheckBox11;
  TButton Button20, Button19, Button1;
  TEdit Edit1;
  TUpDown UpDown1;
  TImage Image1;
  TLabel LabelAbout1, LabelAbout2;

  // ---- [1] 等時間: 日影規制 (the regulation check) --------------------------------------------------
  TGroupBox GroupBox20;
  TRadioGroup RadioGroup20;  // 規制値: the pair of limits (5 m / 10 m)
  TRadioGroup RadioGroup21;  // 測定面: 1.5, 4.0, 6.5 m
  TRadioGroup RadioGroup22;  // 時間帯: 8-16 h, 9-15 h
  TEdit Edit50;              // 緩和: "side:width m, ..." of the sides facing a road or water
  TEdit Edit51;              // 幅: the width given to the sides picked during 規制判定
  TLabel Label30;            // the verdict of the last check
  TButton Button30;          // 規制判定
  TEdit Edit52;              // [5] 設定１: the layer of the check (SHADO_KISEI)
  TRadioGroup RadioGroup30;  // 最大高さ: how the building grows (倍率 scale / 押出し extrude)
  TCheckBox CheckBox30;      // 最大高さ: draw the building at the height found
  TButton Button40;          // 最大高さ: the greatest height that still complies
  TEdit Edit64;              // [5] 設定１: the layer of that building (SHADO_KENTOU)

  // ---- [7] 天空３: the sky-factor check of a slope limit (天空率による斜線制限の緩和) -------------------
  TComboBox ComboBox70;      // 用途地域: the zone by its Japanese name
  TRadioGroup RadioGroup70;  // 斜線: 道路 / 隣地 / 北側
  TEdit Edit70;              // 容積率 (%): gives the road slope's application distance
  TEdit Edit71;              // 適用距離 (m): given instead of the floor-area ratio when not empty
  TEdit Edit72;              // 道路の辺: the side number from 0; empty: picked on the site during 判定
  TEdit Edit73;              // 幅員 (m) of that road
  TEdit Edit74;              // 後退距離 (m)
  TEdit Edit75;              // 水面等の幅 (m) across the road
  TEdit Edit76;              // 余裕 (percentage points added to the conforming value)
  TButton Button70;          // 判定
  TButton Button71;          // 中止 of the tab
  TButton Button72;          // 作図: the conforming building, the points and the table of the last 判定
  TButton Button73;          // 最大高さ: the greatest height at which every point passes
  TRadioGroup RadioGroup71;  // 最大高さ: 倍率 (scale) / 押出し (extrude)
  TCheckBox CheckBox70;      // 最大高さ: draw the building at the height found (layer of Edit64)
  TLabel Label70;            // the verdict of the last 判定 or 最大高さ
  TStringGrid StringGrid70;  // the comparison: point, position, conforming, planned, difference, ○/×

  // ---- [0] 時刻: the day, the clock, the longitude; the legend and the sun table ----------------------
  TRadioGroup RadioGroup60;  // 日: 季節 / 月日 / 赤緯 (how the day of the sun is given)
  TEdit Edit60;              // 月日: MM-DD or YYYY-MM-DD
  TEdit Edit61;              // 赤緯: a declination in degrees
  TRadioGroup RadioGroup61;  // 時刻: 真太陽時 / 中央標準時
  TEdit Edit62;              // 経度: degrees east, decimal or D:M:S (beside the latitude)
  TButton Button60;          // 倍率表: the sun table of the window drawn into the drawing
  TEdit Edit63;              // [5] 設定１: the layer of the legends and the sun table (SHADO_HANREI)
  TCheckBox CheckBox60;      // [5] 設定１: 凡例 — every diagram writes its legend
  // Where the next diagram's legend goes (drawing units) instead of beside the diagram; shado-cli sets
  // it from --point for the diagrams that take no point. Not a setting.
  std::optional<std::array<double, 2>> LegendAt;

  // ---- fields shared by the commands ------------------------------------------------------------------
  // Sun settings: the GB_ fields that every shadow command refreshes from the controls (GB_idodo,
  // GB_idohun, GB_idobyou, GB_kita, GB_takasa, GB_kisetu, GB_kaisi, GB_owari) and the sun constants
  // derived from them (Sekii, set by the season handler; SinIdo, CosIdo, SinSekii, CosSekii, KitaKaku).
  TSunSettings Sun;
  // Equal-time mesh preview: what it was last computed for (-1: nothing yet, -2: nothing checked).
  int GB_toujiidx = -1;
  int GB_hyoukaidx = -1;
  // Wire preview.
  int GB_Draw3dHdeg = 315;
  int GB_Draw3dVdeg = 60;
  double GB_cvsc = 0;
  double GB_xcen = 0, GB_ycen = 0;
  // Sky maps: names of the last measurement points and the plane height text.
  std::string GB_TenMeiA, GB_TenMeiB;
  std::string MENTAKA;
  // The grid the context menu acts on and that was loaded last.
  TStringGrid* sg = nullptr;
  // A long command runs (cleared by the 中止 buttons).
  bool RunFlag = false;

  // Start-up tables, indexed by the evaluation-step choice (row 3: no item selected).
  static constexpr std::array<int, 4> ToujiMeshSu = {2000, 1600, 1200, 640};
  static constexpr std::array<int, 4> HyoukaByou = {10, 30, 60, 120};
  // The DXF exchange file of the line tool.
  std::string DxfFileName;

  TFormCommands Commands;
  // The colour index of each layer edit's layer (by the edit's name), for a layer a drawing makes.
  std::map<std::string, int> LayerColors;
  // The colour for a new layer of that name: the colour of the layer edit naming it (ignoring case),
  // 0 when no edit names it.
  int NewLayerColor(std::string_view layer) const;
  // What the command buttons and pop-up items run, by designer name (filled by the app's commands).
  TCommandRegistry Registry;
  // Runs the command of a control; an error is shown, never thrown. False when none ran or it failed.
  bool Run(const std::string& control) { return Registry.Run(control, ui_); }

  // ---- control registry -------------------------------------------------------------------------------
  // Every control in layout order (page by page, group by group).
  const std::vector<TControl*>& Controls() const { return controls_; }
  TControl* FindControl(std::string_view name) const;
  template <class T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }

  // ---- changing controls from handlers (each tells the front end) ------------------------------------
  void SetText(TEdit& edit, std::string text);
  void SetCaption(TControl& control, std::string caption);
  void SetEnabled(TControl& control, bool enabled);
  void SetChecked(TCheckBox& box, bool checked);
  void SetItemIndex(TRadioGroup& group, int index);
  void SetPosition(TUpDown& updown, int position);
  void SetProgress(int position);
  void SetProgressMax(int max);
  void NotifyAll();
  // A message box owned by the window, captioned with the application title unless a caption is given.
  TModalResult ShowMessage(const std::string& text, const std::string& caption = kApplicationTitle,
                           TMsgButtons buttons = TMsgButtons::Ok, TMsgIcon icon = TMsgIcon::None);

  // ---- start-up and shut-down (FormStartup.cpp) -------------------------------------------------------
  void FormCreate();
  // Writes every setting back to the settings file. False (after a message box) when it could not.
  bool FormDestroy();

  // ---- inputs (FormInputs.cpp) ------------------------------------------------------------------------
  void ComboBox1Change();
  void PageControl1Change();
  // Filters a key typed into control and runs its Enter action; returns the key to insert (0: dropped).
  char32_t KeyPress(const TControl& control, char32_t key);
  // The form's own key handler (the form itself has the focus).
  char32_t FormKeyPress(char32_t key);
  // The texts of the sun controls.
  TSunTexts SunTexts() const;
  // The preamble of the shadow commands: reads the sun controls into Sun and computes the sun constants.
  // Throws TInputError naming the field (Sun unchanged) for a text that is not a number.
  void SetSunConstants();
  // The number an edit holds; TInputError naming the edit's caption when it holds none.
  double Number(const TEdit& edit) const;
  // The name of an edit as the user sees it in the window.
  std::string FieldCaption(const TEdit& edit) const;

  // ---- season, sky choice, preview controls (FormChoices.cpp) -----------------------------------------
  void RadioGroup1Click();
  void RadioGroup2Click();
  void RadioGroup4Click();
  void RadioGroup5Click();
  void UpDown3Click(TUDBtnType button);
  void UpDown4Click(TUDBtnType button);
  void CheckBox1Click();
  // The drawing scale read from the drawing (DIMSCALE): written into Edit19 when above 0.01.
  bool ApplyDimScale(double dimscale);

  // ---- button states shared by the commands (FormButtons.cpp) -----------------------------------------
  // The buttons that start a long command: off while one runs, on again when it ends.
  std::vector<TControl*> StartingButtons();
  // running: the starting buttons off and `stop` (the 中止 of the command's page) on; not running: the
  // reverse.
  void SetCommandRunning(bool running, TButton& stop);
  // A long command runs (between SetCommandRunning(true) and (false)).
  bool CommandRunning = false;
  // The commands that need a building, enabled after an acquisition.
  void EnableBuildingCommands();
  // The building went with its drawing: the commands that need one back as before the first 取得.
  void DisableBuildingCommands();
  // The buttons that need a building (disabled until 取得).
  std::vector<TControl*> BuildingCommands();
  // The right button on 取得: enables the pop-up items by the files of the previous acquisitions.
  void Button2MouseDown();
  // Pop-up items N8 and N6: take the building in memory again.
  void N6Click();
  // End of a long drawing: the starting buttons back, 中止 off, RunFlag cleared.
  void RunEsc();

 private:
  IFormUi& ui_;
  TFormPaths paths_;
  std::vector<TControl*> controls_;

  void BuildControls();
  template <class T>
  T& Add(T& control, const char* name, int page, const char* parent, std::string caption = {}, std::string hint = {});
};

}  // namespace shado::form
