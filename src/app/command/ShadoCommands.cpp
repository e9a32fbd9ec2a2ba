#include "app/command/ShadoCommands.h"

#include "automation/Automation.h"

namespace shado::command {

namespace {

// The registered controls, removed again when the commands go.
constexpr const char* kControls[] = {"Button2", "N8", "N6", "Button3", "Button17", "Button10", "SpeedButton1",
                                     "Button20", "Button19"};

}  // namespace

TShadoCommands::TShadoCommands(form::TForm1& form, const cad::CadPlatform& platform)
    : form_(form),
      platform_(platform),
      cad_(platform_),
      acquisition_(form, platform_, cad_, model_),
      hourly_(form, platform_, cad_, model_),
      north_(form, platform_, cad_),
      boundary_(form, platform_, cad_),
      lineTool_(form, platform_, cad_) {
  form::TCommandRegistry& r = form.Registry;
  // Escape at a prompt ends a command quietly.
  r.Quiet = [](const std::exception& e) {
    const auto* g = dynamic_cast<const cad::GcadError*>(&e);
    return g && g->kind() == cad::GcadError::Kind::Cancelled;
  };
  r.Add("Button2", [this] { acquisition_.Button2Click(); });      // 取得
  r.Add("N8", [this] { acquisition_.N6Click(); });               // 取得 ▸ the building in memory
  r.Add("N6", [this] { acquisition_.N6Click(); });
  r.Add("Button3", [this] { hourly_.Button3Click(); });          // 時刻
  r.Add("Button17", [this] { hourly_.Button17Click(); });        // ｱﾆﾒ
  r.Add("Button10", [this] { hourly_.Button10Click(); });        // 中止
  r.Add("SpeedButton1", [this] { north_.SpeedButton1Click(); });  // 真北 "..."
  r.Add("Button20", [this] { boundary_.Button20Click(); });      // 境界線作成
  r.Add("Button19", [this] { lineTool_.Button19Click(); });      // 線分化
  form.Commands.HasBuilding = [this] { return !model_.empty(); };
}

TShadoCommands::~TShadoCommands() {
  for (const char* name : kControls) form_.Registry.Remove(name);
  form_.Registry.Quiet = nullptr;
  form_.Commands.HasBuilding = nullptr;
}

}  // namespace shado::command
