/*
 * Draws sky maps in the running CAD from the form's inputs: at a point the user picks, for the
 * selected grid row, or for every grid row around one picked centre. Each click reads the inputs,
 * brings the CAD to the front through DocumentInFront and wraps its work in an undo group.
 * Pointing switches BLIPMODE on and hides the tool window only while the user points. Draw copies
 * the form's plane height and point names into state_, lets a sky::TSkyMapDrawer work on them and
 * copies them back, while the nested Ui gives the drawer the progress bar and message box.
 */
#include "app/command/SkyMapCommand.h"

#include "app/command/LegendOptions.h"

#include <cstdio>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/legend/LegendDrawing.h"
#include "sky/Recalc.h"

namespace shado::command {

// The window while a map is drawn: the progress bar, the message box, hiding the window while the user
// works in the drawing. The tab has no stop button.
class TSkyMapCommand::Ui : public TCommandUi {
 public:
  explicit Ui(form::TForm1& form) : form_(form) {}
  void SetMaximum(int maximum) override { form_.SetProgressMax(maximum); }
  void SetPosition(int position) override { form_.SetProgress(position); }
  void Advance() override { form_.SetProgress(form_.ProgressBar1.Position + 1); }
  void ProcessMessages() override { form_.Ui().ProcessMessages(); }
  int Position() const override { return form_.ProgressBar1.Position; }
  void ShowMessage(const std::string& text) override { form_.ShowMessage(text); }
  void MinimizeWindow() override { form_.Ui().MinimizeMainWindow(); }
  void RestoreWindow() override { form_.Ui().RestoreMainWindow(); }

 private:
  form::TForm1& form_;
};

namespace {

// Only sky::kTypeB selects the second (B) fields; every other type value maps to the A fields.
int TypeIndex(int typ) { return typ == sky::kTypeB ? 1 : 0; }

// An empty or unreadable pitch becomes 0 instead of an error.
double NumberOrZero(const std::string& text) {
  double v = 0;
  return TextToNumber(text, v) ? v : 0;
}

long double Coordinate(const std::string& text) {
  long double v = 0;
  // Unlike NumberOrZero, a grid coordinate that does not parse stops the command with an input
  // error quoting the text.
  if (!TextToNumber(text, v)) throw sky::TSkyInputError("'" + text + "' は有効な浮動小数点数ではありません");
  return v;
}

TAcadPoint ToPoint(const automation::GcadPoint& p) { return TAcadPoint{p[0], p[1], 0}; }

// BLIPMODE on while the user points, off again (and the window back) however the pointing ends.
class Pointing {
 public:
  Pointing(automation::IGcadDocument& doc, form::IFormUi& ui) : doc_(doc), ui_(ui) {
    doc_.SetVariable("BLIPMODE", std::int32_t{1});
    ui_.MinimizeMainWindow();
  }
  // BLIPMODE is reset inside a try so that a failure there still lets the window come back.
  ~Pointing() {
    try {
      doc_.SetVariable("BLIPMODE", std::int32_t{0});
    } catch (const std::exception&) {
    }
    ui_.RestoreMainWindow();
  }
  Pointing(const Pointing&) = delete;
  Pointing& operator=(const Pointing&) = delete;

 private:
  automation::IGcadDocument& doc_;
  form::IFormUi& ui_;
};

// The first text crossing the square of 2 x 1000 units around the point, through the selection set
// "ssShado"; the set is deleted whatever happens.
std::optional<std::string> NameNear(automation::IGcadDocument& doc, const automation::GcadPoint& p) {
  auto set = cad::GetSelSet(doc, "ssShado");
  cad::TSelectionSetDeleter deleteSet(set);
  // The corners are the upper left and lower right of a 2000 by 2000 square centred on the point,
  // at the point's Z.
  const double d = 1000;
  set->Select(automation::GcadSelectMode::Crossing, {p[0] - d, p[1] + d, p[2]}, {p[0] + d, p[1] - d, p[2]},
              {{0, "TEXT"}});
  for (int i = 0, n = set->Count(); i < n; ++i) {
    auto e = set->Item(i);
    if (e->ObjectName() != "AcDbText") continue;
    if (auto t = std::dynamic_pointer_cast<automation::IGcadText>(e)) return t->TextString();
  }
  return std::nullopt;
}

}  // namespace

TSkyMapCommand::TSkyMapCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                               const acquisition::TBuildingModel& model)
    : form_(form), platform_(platform), cad_(cad), model_(model), ui_(std::make_unique<Ui>(form)) {}

TSkyMapCommand::~TSkyMapCommand() = default;

sky::TSkyMapInputs TSkyMapCommand::ReadInputs(const form::TForm1& form) {
  sky::TSkyMapInputs in;
  in.settings.kita = form.Number(form.Edit12);
  in.settings.syakudo = form.Number(form.Edit19);
  in.settings.hankeiA = form.Number(form.Edit15);
  in.settings.hankeiB = form.Number(form.Edit21);
  in.settings.layer = form.Edit33.Text;
  in.moji[0] = form.Number(form.Edit20);
  in.moji[1] = form.Number(form.Edit22);
  in.memori[0] = form.Edit13.Text;
  in.memori[1] = form.Edit24.Text;
  in.hatch[0] = form.Number(form.Edit18);
  in.hatch[1] = form.Number(form.Edit25);
  in.kyuseki[0] = form.CheckBox3.Checked;
  in.kyuseki[1] = form.CheckBox6.Checked;
  in.tateiti[0] = form.CheckBox5.Checked;
  in.tateiti[1] = form.CheckBox7.Checked;
  in.pitch[0] = NumberOrZero(form.Edit8.Text);
  in.pitch[1] = NumberOrZero(form.Edit40.Text);
  in.kaiten = form.CheckBox10.Checked;
  in.menseki = std::max(0, form.RadioGroup2.ItemIndex);
  in.layers.tenku = form.Edit33.Text;
  in.layers.memori = form.Edit34.Text;
  in.layers.hatch = form.Edit35.Text;
  in.layers.sansya = form.Edit36.Text;
  in.layers.tateiti = form.Edit37.Text;
  in.latitude = sky::LatitudeText(form.Edit3.Text, form.Edit5.Text, form.Edit23.Text);
  // The legend of a sky map: what it was made with (no sun: latitude, plane, north and scale), in the
  // map's block right of its circle at the map's text height, so that it is placed with the map.
  const diagrams::TLegendOptions legend = LegendOptionsOf(form);
  // With the legend off, besideMap stays unset and the map is drawn without one.
  if (!legend.on) return in;
  double lat[3] = {0, 0, 0};
  // Failed parses leave the parts at 0, so the legend never stops the command; for example 35, 30
  // and 0 give 35 + 30/60 + 0/3600 = 35.5 degrees.
  TextToNumber(form.Edit3.Text, lat[0]);
  TextToNumber(form.Edit5.Text, lat[1]);
  TextToNumber(form.Edit23.Text, lat[2]);
  double plane = 0;
  TextToNumber(form.Edit17.Text, plane);
  char buf[96];
  std::snprintf(buf, sizeof buf, "測定面 %.2f m  尺度 1/%g", plane, in.settings.syakudo);
  std::vector<std::string> lines = {"緯度 " + diagrams::DegreesText(lat[0] + lat[1] / 60 + lat[2] / 3600), buf};
  std::snprintf(buf, sizeof buf, "真北 %.2f°", in.settings.kita);
  lines.push_back(buf);
  in.besideMap = [legend, lines](automation::IGcadApplication& app, automation::IGcadBlock& block,
                                 const std::array<double, 2>& corner, double textHeight) {
    diagrams::TLegendOptions opts = legend;
    // Dropping the stored position and taking the map's text height makes DrawLegend place the
    // legend at the corner the drawer passes, sized like the map's text.
    opts.at.reset();
    opts.textHeight = textHeight;
    diagrams::DrawLegend(app, block, opts, corner, lines);
  };
  return in;
}

std::shared_ptr<automation::IGcadDocument> TSkyMapCommand::DocumentInFront() {
  // The cancel and the settle come before connecting, so a command still waiting at the CAD's
  // prompt does not take the calls that follow.
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  return app->ActiveDocument();
}

template <class F>
void TSkyMapCommand::Draw(const sky::TSkyMapInputs& in, F&& f) {
  // state_ starts from the form's current values, so the drawer sees what the click just put on
  // the form.
  state_.MENTAKA = form_.MENTAKA;
  state_.GB_TenMeiA = form_.GB_TenMeiA;
  state_.GB_TenMeiB = form_.GB_TenMeiB;
  // The plane height and names used stay with the form, even when the drawing ends by an error.
  struct Back {
    TSkyMapCommand& c;
    // Whatever the drawer changed in state_ reaches the form here, also when f throws, and the
    // progress bar goes back to 0.
    ~Back() {
      c.form_.MENTAKA = c.state_.MENTAKA;
      c.form_.GB_TenMeiA = c.state_.GB_TenMeiA;
      c.form_.GB_TenMeiB = c.state_.GB_TenMeiB;
      c.form_.SetProgress(0);
    }
  } back{*this};
  sky::TSkyMapDrawer drawer(platform_, cad_, *ui_, model_.AryLineEnt, sw_, state_, in);
  f(drawer);
}

void TSkyMapCommand::Button8Click(int typ) {
  // The edits are copied to the form first, so even a click that stops at the empty-model message
  // leaves the form holding the current height and names.
  form_.MENTAKA = form_.Edit17.Text;
  form_.GB_TenMeiA = form_.Edit16.Text;
  form_.GB_TenMeiB = form_.Edit14.Text;
  if (model_.empty()) {
    form_.ShowMessage(sky::kNoBuildingMessage);
    return;
  }
  if (!cad_.IsCadRunning()) return;
  const sky::TSkyMapInputs in = ReadInputs(form_);
  auto doc = DocumentInFront();
  cad::UndoBracket undo(*doc);
  {
    // The inner scope ends Pointing before drawing starts, so BLIPMODE is off and the window
    // restored while the map is drawn.
    Pointing pointing(*doc, form_.Ui());
    // A cancelled or failed prompt leaves the measurement point as it was.
    try {
      auto utility = doc->Utility();
      const automation::GcadPoint p = utility->GetPoint(kSkyMapPointPrompt);
      utility->Prompt(kSkyMapPointPicked);
      state_.IDPOINT1 = ToPoint(p);
      if (const auto name = NameNear(*doc, p)) {
        // A text found near the point becomes this type's name, both in its edit field and in the
        // stored name that Draw hands to the drawer.
        form::TEdit& edit = TypeIndex(typ) ? form_.Edit14 : form_.Edit16;
        form_.SetText(edit, *name);
        (TypeIndex(typ) ? form_.GB_TenMeiB : form_.GB_TenMeiA) = *name;
      }
    } catch (const std::exception&) {
    }
  }
  Draw(in, [&](sky::TSkyMapDrawer& d) { d.MakeTenkuzu(typ, true); });
  form::TUpDown& ud = TypeIndex(typ) ? form_.UpDown6 : form_.UpDown2;
  long double shown = 0;
  // The counter continues from the number shown in its associated edit when that parses, otherwise
  // from its own position; a text of 7.9 gives 7 and the counter is set to 8.
  const int at = ud.Associate && TextToNumber(ud.Associate->Text, shown) ? static_cast<int>(shown) : ud.Position;
  form_.SetPosition(ud, at + 1);
  undo.End();
}

void TSkyMapCommand::Button13Click(int typ) {
  if (model_.empty()) {
    form_.ShowMessage(sky::kNoBuildingMessage);
    return;
  }
  if (!cad_.IsCadRunning()) return;
  const sky::TSkyMapInputs in = ReadInputs(form_);
  auto doc = DocumentInFront();
  cad::UndoBracket undo(*doc);
  form::TStringGrid& g = form_.StringGrid1;
  const int row = g.Row;
  if (row < g.FixedRows || row >= g.RowCount()) {
    form_.ShowMessage(kSkyMapNoRowSelected);
  } else if (!g.Cell(1, row).empty() && !g.Cell(2, row).empty()) {
    state_.IDPOINT1 = TAcadPoint{Coordinate(g.Cell(1, row)), Coordinate(g.Cell(2, row)), 0};
    (TypeIndex(typ) ? form_.GB_TenMeiB : form_.GB_TenMeiA) = g.Cell(3, row);
    // An empty height cell keeps the plane height already on the form.
    if (!g.Cell(4, row).empty()) form_.MENTAKA = g.Cell(4, row);
    Draw(in, [&](sky::TSkyMapDrawer& d) { d.MakeTenkuzu(typ, true); });
    form_.Ui().FocusControl(g);
    if (form_.CheckBox9.Checked) {
      // With CheckBox9 on, the selection moves to the next row and wraps to the first data row;
      // with FixedRows 1 and RowCount 5, row 4 goes back to row 1.
      g.Row = row + 1 < g.RowCount() ? row + 1 : g.FixedRows;
      form_.Ui().ControlChanged(g);
    }
  } else {
    form_.ShowMessage(sky::kNoPointMessage);
  }
  undo.End();
}

void TSkyMapCommand::Button18Click(int typ) {
  if (!cad_.IsCadRunning()) return;
  // The tool window is restored on every exit, including early returns and exceptions, if pointing
  // or drawing left it minimized.
  struct Restore {
    form::IFormUi& ui;
    ~Restore() {
      if (ui.MainWindowMinimized()) ui.RestoreMainWindow();
    }
  } restore{form_.Ui()};
  const sky::TSkyMapInputs in = ReadInputs(form_);
  auto doc = DocumentInFront();
  if (model_.empty()) {
    form_.ShowMessage(sky::kNoBuildingMessage);
    return;
  }
  cad::UndoBracket undo(*doc);
  const form::TStringGrid& g = form_.StringGrid1;
  int last = -1;
  // Scans upward from the last row and stops at the first row with both coordinates, so last is
  // the lowest such row, or -1 when there is none.
  for (int r = g.RowCount() - 1; r >= g.FixedRows && last < 0; --r)
    if (!g.Cell(1, r).empty() && !g.Cell(2, r).empty()) last = r;

  std::optional<automation::GcadPoint> centre;
  if (last >= 0) {
    Pointing pointing(*doc, form_.Ui());
    try {
      auto utility = doc->Utility();
      centre = utility->GetPoint(kSkyMapCentrePrompt);
      utility->Prompt(kSkyMapCentrePicked);
    } catch (const automation::GcadError& e) {
      // Escape or Enter at the prompt: no maps.
      if (e.kind() == automation::GcadError::Kind::Failed) throw;
    }
  }
  // Without a centre (no point rows, or the prompt left with Escape or Enter) nothing is drawn,
  // but the undo group is still ended and the done prompt shown.
  if (centre) {
    std::vector<sky::TSkyMapRow> rows;
    // Every data row is passed, including rows without coordinates; columns 1 to 4 go in as text.
    for (int r = g.FixedRows; r < g.RowCount(); ++r) rows.push_back({g.Cell(1, r), g.Cell(2, r), g.Cell(3, r), g.Cell(4, r)});
    Draw(in, [&](sky::TSkyMapDrawer& d) { d.DrawBatch(typ, rows, ToPoint(*centre)); });
  }
  undo.End();
  doc->Utility()->Prompt(kSkyMapBatchDone);
  if (last < 0) form_.ShowMessage(sky::kNoPointMessage);
}

}  // namespace shado::command
