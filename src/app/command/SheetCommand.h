// 申請図PDF出力: the application sheet of the current building, site and settings. The site is selected
// as for 規制判定; the hourly diagram, the regulation check with its lines, the sun table and the
// specific points of the grid are computed by the compute parts (nothing is drawn into the CAD) and
// composed with the drawing into a PDF (app/sheet).
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "app/acquisition/BuildingModel.h"
#include "app/acquisition/Conversions.h"
#include "app/form/TForm1.h"
#include "app/sheet/Sheet.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "engine/Outline.h"
#include "host/core/Document.h"

namespace shado::command {

class TSheetCommand {
 public:
  TSheetCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model) {}

  struct TRequest {
    QString path;                             // the PDF
    sheet::TSheetOptions options;
    const host::Document* drawing = nullptr;  // painted under the diagrams
    // Limits and plane given by a front end instead of the choices of the form (hours, millimetres).
    std::optional<double> nearHours, farHours, planeHeight;
    unsigned threads = 0;
    // The sky-factor check of a slope limit (its site, building and north are filled in here).
    std::optional<diagrams::TSkyCheckInput> sky;
  };

  struct TLast {
    int selected = 0;      // lines, circles and polylines of the site selection
    bool written = false;  // the PDF was written
    diagrams::TKiseiInputs inputs;
    diagrams::TKiseiResult kisei;
    std::optional<diagrams::TSkyCheckResult> sky;
    sheet::TSheetResult sheet;
  };

  // Selects the site, computes and writes the sheet. False when nothing was written: no building, no
  // CAD, no site selected (a message was shown where there is one to show), the check could not be
  // made or the run was stopped. Throws form::TInputError / std::invalid_argument for bad settings
  // and std::runtime_error when the file cannot be written.
  bool Run(const TRequest& request, TProgress* progress = nullptr);

  const TLast& Last() const { return last_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  acquisition::TAcquisitionLists lists_;
  TOutlineWorkspace ows_;
  diagrams::TMeshWorkspace ws_;
  TLast last_;
};

}  // namespace shado::command
