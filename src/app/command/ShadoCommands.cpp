#include "app/command/ShadoCommands.h"

#include "automation/Automation.h"

namespace shado::command {

namespace {

// The registered controls, removed again when the commands go.
constexpr const char* kControls[] = {
    "Button2", "N8", "N6", "Button3", "Button17", "Button10", "SpeedButton1",
    // the sky factor
    "Button9", "StringGrid1", "Edit10", "Edit26", "N2", "N1",
    // the wall drawing
    "Button5",
    // 特定点 (and the picking buttons of 天空２)
    "Button21", "Button22", "Button12", "Button16", "Button23", "Button15", "StringGrid2", "Edit41", "Edit6",
    // the equal-time diagram (its 中止 also stops the wall drawing)
    "Button6", "Button7",
    // 境界線作成, 線分化
    "Button20", "Button19",
    // the sky maps
    "Button8", "Button11", "Button13", "Button14", "Button18", "Button24",
    // 規制判定, 最大高さ, 倍率表
    "Button30", "Button60", "Button40",
    // 天空３: 判定, 作図, 最大高さ, 中止
    "Button70", "Button72", "Button73", "Button71"};

}  // namespace

TShadoCommands::TShadoCommands(form::TForm1& form, const cad::CadPlatform& platform)
    : form_(form),
      platform_(platform),
      cad_(platform_),
      acquisition_(form, platform_, cad_, model_),
      hourly_(form, platform_, cad_, model_),
      north_(form, platform_, cad_),
      sky_(form, platform_, model_),
      wall_(form, platform_, cad_, model_),
      points_(form, platform_, cad_, model_),
      equalTime_(form, platform_, cad_, model_),
      boundary_(form, platform_, cad_),
      lineTool_(form, platform_, cad_),
      skyMap_(form, platform_, cad_, model_),
      kisei_(form, platform_, cad_, model_),
      skyCheck_(form, platform_, cad_, model_) {
  form::TCommandRegistry& r = form.Registry;
  // Escape at a prompt ends a command quietly.
  r.Quiet = [](const std::exception& e) {
    const auto* g = dynamic_cast<const automation::GcadError*>(&e);
    return g && g->kind() == automation::GcadError::Kind::Cancelled;
  };
  r.Add("Button2", [this] { acquisition_.Button2Click(); });      // 取得
  r.Add("N8", [this] { acquisition_.N6Click(); });               // 取得 ▸ the building in memory
  r.Add("N6", [this] { acquisition_.N6Click(); });
  r.Add("Button3", [this] { if (BuildingIsCurrent()) hourly_.Button3Click(); });          // 時刻
  r.Add("Button17", [this] { if (BuildingIsCurrent()) hourly_.Button17Click(); });        // ｱﾆﾒ
  r.Add("Button10", [this] { hourly_.Button10Click(); });        // 中止
  r.Add("SpeedButton1", [this] { north_.SpeedButton1Click(); });  // 真北 "..."
  // The sky factor of tab 天空２ and the context menu of the point grids.
  r.Add("Button9", [this] { if (BuildingIsCurrent()) sky_.Button9Click(); });          // 再計算
  r.Add("StringGrid1", [this] { sky_.StringGrid1Click(); });
  r.Add("Edit10", [this] { sky_.Edit10Change(); });           // 番号修正
  r.Add("Edit26", [this] { sky_.Edit26Change(); });           // 高さ修正
  r.Add("N2", [this] { sky_.N2Click(); });                    // 順位を反転
  r.Add("N1", [this] { sky_.N1Click(); });                    // すべてをクリップボードにコピー
  // The wall drawing.
  r.Add("Button5", [this] { if (BuildingIsCurrent()) wall_.Button5Click(); });  // 壁面/壁面等時間
  // 特定点
  r.Add("Button21", [this] { if (BuildingIsCurrent()) points_.Button21Click(false); });  // 特定点連続指示
  r.Add("Button22", [this] { if (BuildingIsCurrent()) points_.Button22Click(false); });  // 特定点一括取得
  r.Add("Button12", [this] { if (BuildingIsCurrent()) points_.Button21Click(true); });   // 測定点連続指示 (天空２)
  r.Add("Button16", [this] { if (BuildingIsCurrent()) points_.Button22Click(true); });   // 測定点一括取得 (天空２)
  r.Add("Button23", [this] { if (BuildingIsCurrent()) points_.Button23Click(); });       // 再計算 / 中止
  r.Add("Button15", [this] { if (BuildingIsCurrent()) points_.Button15Click(); });       // 作成
  r.Add("StringGrid2", [this] { points_.StringGrid2Click(); });
  r.Add("Edit41", [this] { points_.Edit41Change(); });          // 番号修正
  r.Add("Edit6", [this] { points_.Edit6Change(); });
  r.Add("Button20", [this] { boundary_.Button20Click(); });      // 境界線作成
  r.Add("Button19", [this] { lineTool_.Button19Click(); });      // 線分化
  form.Commands.HasBuilding = [this] { return !model_.empty(); };
  // 等時間 tab
  r.Add("Button6", [this] { if (BuildingIsCurrent()) equalTime_.Button6Click(); });  // 等時間日影
  r.Add("Button7", [this] { equalTime_.Button7Click(); });  // 中止
  form.Commands.CheckListBox1Click = [this] { equalTime_.CheckListBox1Click(); };
  // The sky maps (天空１, 天空２).
  r.Add("Button8", [this] { if (BuildingIsCurrent()) skyMap_.Button8Click(sky::kTypeA); });    // 測定点指示 (A)
  r.Add("Button11", [this] { if (BuildingIsCurrent()) skyMap_.Button8Click(sky::kTypeB); });   // 測定点指示 (B)
  r.Add("Button13", [this] { if (BuildingIsCurrent()) skyMap_.Button13Click(sky::kTypeA); });  // 作図(A)
  r.Add("Button14", [this] { if (BuildingIsCurrent()) skyMap_.Button13Click(sky::kTypeB); });  // 作図(B)
  r.Add("Button18", [this] { if (BuildingIsCurrent()) skyMap_.Button18Click(sky::kTypeA); });  // 一括(A)
  r.Add("Button24", [this] { if (BuildingIsCurrent()) skyMap_.Button18Click(sky::kTypeB); });  // 一括(B)
  // 日影規制 (its 中止 is the tab's Button7)
  r.Add("Button30", [this] { if (BuildingIsCurrent()) kisei_.Button30Click(); });  // 規制判定
  r.Add("Button40", [this] { if (BuildingIsCurrent()) kisei_.Button40Click(); });  // 最大高さ
  r.Add("Button60", [this] { hourly_.Button60Click(); });  // 倍率表
  // 天空３: the sky-factor check of a slope limit
  r.Add("Button70", [this] { if (BuildingIsCurrent()) skyCheck_.Button70Click(); });  // 判定
  r.Add("Button72", [this] { skyCheck_.Button72Click(); });                           // 作図
  r.Add("Button73", [this] { if (BuildingIsCurrent()) skyCheck_.Button73Click(); });  // 最大高さ
  r.Add("Button71", [this] { form_.RunFlag = false; });                               // 中止
}

bool TShadoCommands::BuildingIsCurrent() {
  if (!model_.Stale || form_.CommandRunning) return true;
  const auto answer = form_.ShowMessage(kStaleBuilding, form::TForm1::kApplicationTitle, form::TMsgButtons::YesNo,
                                        form::TMsgIcon::Warning);
  if (answer != form::TModalResult::Yes) return false;
  acquisition_.Button2Click();
  return !model_.Stale && !model_.empty();
}

void TShadoCommands::DrawingReplaced() {
  model_.Clear();
  skyCheck_.Forget();
  form_.DisableBuildingCommands();
  if (form_.Commands.DrawWaku3D) form_.Commands.DrawWaku3D(false);
}

void TShadoCommands::EntityChanged(std::int64_t id) {
  if (!model_.Stale && model_.TakenFrom(id)) model_.Stale = true;
}

TShadoCommands::~TShadoCommands() {
  for (const char* name : kControls) form_.Registry.Remove(name);
  form_.Registry.Quiet = nullptr;
  form_.Commands.HasBuilding = nullptr;
  form_.Commands.CheckListBox1Click = nullptr;
}

}  // namespace shado::command
