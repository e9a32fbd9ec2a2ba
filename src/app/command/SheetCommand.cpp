/*
 * Exports the application sheet. It checks that a building is ready, reads every setting before
 * the user is asked for the site, and then computes the sheet's parts in order: the regulation
 * check and its lines, the hourly outlines and sun table, the grid's points and, when the request
 * asks for it, the sky-factor check. Only then does it write the file. Every step's result is kept
 * in last_, and a failed or stopped step returns false before anything is written.
 */
#include "app/command/SheetCommand.h"

#include <stdexcept>

#include "app/acquisition/ReadSelection.h"
#include "app/command/EqualTimeCommand.h"
#include "app/command/HourlyCommand.h"
#include "app/command/KiseiCommand.h"
#include "app/command/PointsCommand.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/check/Check.h"
#include "diagrams/hourly/Hourly.h"
#include "diagrams/legend/Legend.h"
#include "diagrams/points/Points.h"

namespace shado::command {

bool TSheetCommand::Run(const TRequest& request, TProgress* progress) {
  // Cleared first so that a false return never leaves the results of an earlier run in Last().
  last_ = {};
  if (!ReadyForBuilding(form_, platform_, cad_, model_)) return false;

  // Everything is read and checked before the site is asked for.
  form_.SetSunConstants();
  diagrams::TKiseiInputs in = TKiseiCommand::ReadInputs(form_);
  in.threads = request.threads;
  if (request.nearHours) in.nearHours = *request.nearHours;
  if (request.farHours) in.farHours = *request.farHours;
  if (request.planeHeight) in.planeHeight = *request.planeHeight;
  // The front end's overrides are checked with the form's values, so a bad hour or height fails
  // here, before any site selection.
  if (const std::string problem = diagrams::KiseiInputProblem(in); !problem.empty())
    throw std::invalid_argument("日影規制: " + problem);
  const diagrams::THourlyInputs hourlyIn = THourlyCommand::ReadInputs(form_);
  const diagrams::TEqualTimeInputs look = TEqualTimeCommand::ReadInputs(form_);
  const diagrams::TPointsTableInputs pointsIn = TPointsCommand::ReadTableInputs(form_);
  // Edit12 is read only when a sky check is requested; without one, north is not used below.
  const double north = request.sky ? form_.Number(form_.Edit12) : 90;

  auto app = automation::ConnectCad(platform_.objects);
  auto doc = app->ActiveDocument();
  last_.selected = acquisition::SelectSite(*doc, form_.Ui(), diagrams::kKiseiSelectPrompt, lists_);
  if (last_.selected <= 0) return false;
  acquisition::ConvertAll(lists_);
  // The site is copied out before lists_ is cleared, so the next run starts from empty selection
  // lists.
  const TLineList site = lists_.AryShadoLine;
  lists_.Clear();

  sheet::TSheetContent content;
  content.drawing = request.drawing;
  content.kiseiInputs = in;
  content.kisei = diagrams::CheckKisei(in, model_.AryLineEnt, site, form_.Sun, ws_, ows_, progress);
  last_.inputs = in;
  if (!content.kisei.computed) {
    // A stopped run returns false silently; only a real failure shows its reason.
    if (content.kisei.error != "cancelled") form_.ShowMessage("日影規制の判定ができません: " + content.kisei.error);
    last_.kisei = std::move(content.kisei);
    return false;
  }
  content.lines = diagrams::KiseiLines(in, content.kisei, model_.AryLineEnt, site, ws_, ows_, look, progress);
  // Cancellation in the lines or hourly steps ends the run without a message, and no file is
  // written.
  if (content.lines.limits.cancelled) return false;

  content.sun = form_.Sun;
  content.hourlyStep = hourlyIn.Step;
  content.hourly = diagrams::ComputeHourly(hourlyIn, model_.AryLineEnt, form_.Sun, ows_, progress);
  if (content.hourly.cancelled) return false;
  content.sunTable = diagrams::SunTableRows(form_.Sun, hourlyIn.Step);
  content.points = TPointsCommand::Rows(form_.StringGrid2);
  content.pointsHeading = diagrams::NiniHeading(pointsIn.planeHeightText, pointsIn.stepIndex);
  if (request.sky) {
    diagrams::TSkyCheckInput skyIn = *request.sky;
    skyIn.site = site;
    skyIn.building = model_.AryLineEnt;
    skyIn.north = north;
    content.sky = diagrams::SkyCheck(skyIn, progress);
    content.skyNorth = north;
    last_.sky = content.sky;
    if (!content.sky->ok) {
      if (!content.sky->cancelled) form_.ShowMessage("天空率の判定ができません: " + content.sky->error);
      // The regulation result is still moved into last_ when the sky check fails, so Last()
      // reports it.
      last_.kisei = std::move(content.kisei);
      return false;
    }
  }

  // Reached only when every step succeeded, so written is true exactly when a sheet was produced.
  last_.sheet = sheet::WriteSheet(request.path, request.options, content, progress);
  last_.written = true;
  last_.kisei = std::move(content.kisei);
  return true;
}

}  // namespace shado::command
