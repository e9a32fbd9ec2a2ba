// The tool window's commands, wired in one place: the building model, the CAD link and one object
// per command, each registered in the form's command registry under the name of the control that
// starts it. The window and shado-cli both press buttons through form.Run("Button3"), so a command
// behaves the same in both and its errors always end in the message box.
//
// Adding a command: one class (see HourlyCommand.h), a member here and one Registry.Add line in the
// constructor; the control itself is declared in TForm1.
#pragma once

#include <cstdint>
#include <functional>

#include "app/acquisition/AcquisitionCommand.h"
#include "app/acquisition/BuildingModel.h"
#include "app/command/BoundaryCommand.h"
#include "app/command/HourlyCommand.h"
#include "app/command/EqualTimeCommand.h"
#include "app/command/LineToolCommand.h"
#include "app/command/NorthCommand.h"
#include "app/command/SkyCommand.h"
#include "app/command/WallCommand.h"
#include "app/command/PointsCommand.h"
#include "app/command/SkyMapCommand.h"
#include "app/command/KiseiCommand.h"
#include "app/command/SkyCheckCommand.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"

namespace shado::command {

inline constexpr const char* kStaleBuilding =
    "取得した建物の図形が図面で削除または変更されています．\r\n建物を取得し直しますか？";

class TShadoCommands {
 public:
  TShadoCommands(form::TForm1& form, const cad::CadPlatform& platform);
  ~TShadoCommands();
  TShadoCommands(const TShadoCommands&) = delete;
  TShadoCommands& operator=(const TShadoCommands&) = delete;

  acquisition::TBuildingModel& Building() { return model_; }
  const TLineList& AryLineEnt() const { return model_.AryLineEnt; }
  cad::CadWindowControl& Cad() { return cad_; }
  acquisition::TAcquisitionCommand& Acquisition() { return acquisition_; }
  THourlyCommand& Hourly() { return hourly_; }
  TNorthCommand& North() { return north_; }
  TSkyCommand& Sky() { return sky_; }
  TWallCommand& Wall() { return wall_; }
  TPointsCommand& Points() { return points_; }
  TEqualTimeCommand& EqualTime() { return equalTime_; }
  TBoundaryCommand& Boundary() { return boundary_; }
  TLineToolCommand& LineTool() { return lineTool_; }
  TSkyMapCommand& SkyMap() { return skyMap_; }
  TKiseiCommand& Kisei() { return kisei_; }
  TSkyCheckCommand& SkyCheck() { return skyCheck_; }

  // The drawing was replaced (opened, created, reverted): its building goes, and with it the preview
  // and the commands that need one.
  void DrawingReplaced();
  // An entity of the drawing was erased or changed: when the building was taken from it, the building
  // is stale, and the next command that needs it says so and offers 取得.
  void EntityChanged(std::int64_t objectId);
  // False when the building is stale and the user did not take it again.
  bool BuildingIsCurrent();

  // Called in animation mode while each outline is shown (solar time t).
  void SetAnimationFrame(std::function<void(double t)> frame) { hourly_.Ui().OnAnimationFrame = std::move(frame); }

 private:
  form::TForm1& form_;
  cad::CadPlatform platform_;
  cad::CadWindowControl cad_;
  acquisition::TBuildingModel model_;
  acquisition::TAcquisitionCommand acquisition_;
  THourlyCommand hourly_;
  TNorthCommand north_;
  TSkyCommand sky_;
  TWallCommand wall_;
  TPointsCommand points_;
  TEqualTimeCommand equalTime_;
  TBoundaryCommand boundary_;
  TLineToolCommand lineTool_;
  TSkyMapCommand skyMap_;
  TKiseiCommand kisei_;
  TSkyCheckCommand skyCheck_;
};

}  // namespace shado::command
