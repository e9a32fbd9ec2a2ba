// shado-cli hourly IN.dxf -o OUT.dxf --select SPEC [--animate-frames DIR]: the hourly shadow
// diagram (時刻) of the building selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/command/ShadoCommands.h"
#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "base/TimeText.h"
#include "app/cli/DrawingCommand.h"
#include "engine/Outline.h"
#include "host/render/Export.h"
#include "host/render/Renderer.h"
#include "host/render/ViewTransform.h"

#include <QImage>
#include <QPainter>

namespace shado::cli {

namespace {

namespace fs = std::filesystem;

class HourlyCommand : public DrawingCommand {
 public:
  HourlyCommand()
      : DrawingCommand({"hourly", "Draw the hourly shadow diagram of the selected building",
                        "The drawing with the building", "Where to write the drawing with the diagram"}) {}

 protected:
  void declareOptions(CLI::App& sub) override {
    sub.add_option("--animate-frames", frames_,
                   "Also run the animation and write one PNG per shown outline into this folder")
        ->option_text("DIR");
  }

  void check() override {
    if (!frames_.empty()) {
      std::error_code ec;
      fs::create_directories(frames_, ec);
      if (!fs::is_directory(frames_, ec)) throw CliError("cannot make the frame folder '" + frames_ + "'");
    }
  }

  // The diagram asks for no point: --point places its legend.
  void configure(FormSession& s) override {
    if (!prompts_.points.empty() && !s.form->LegendAt) {
      const automation::GcadPoint p = PointOrUsage(prompts_.points.front(), "--point");
      s.form->LegendAt = std::array<double, 2>{p[0], p[1]};
    }
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    if (!frames_.empty()) {
      // Every frame shows the same part of the drawing: the drawing and all shadows of the day.
      const QRectF view = FrameExtents(s, commands.AryLineEnt());
      const QSize size = host::pictureSize(view, ctx.pictures.pixels);
      std::map<std::string, int> seen;
      commands.SetAnimationFrame([&](double t) {
        std::string name = FrameName(t);
        const int n = ++seen[name];
        if (n > 1) name += "-" + std::to_string(n);
        const std::string path = (fs::path(frames_) / (name + ".png")).string();
        host::ExportOptions o;
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(host::Renderer::backgroundColor(o.render));
        {
          QPainter painter(&img);
          host::Renderer(s.host.document()).render(painter, host::ViewTransform::fit(view, QSizeF(size), o.margin),
                                                   o.render);
        }
        if (!img.save(QString::fromStdString(path), "PNG")) throw CliError("cannot write the frame '" + path + "'");
      });
      if (!s.form->Run("Button17")) return kExitError;
      s.ui.FinishProgress();
      commands.SetAnimationFrame(nullptr);
    }
    if (!s.form->Run("Button3")) return kExitError;
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());

    SaveDrawing(ctx, s);
    return s.ui.Failed() ? kExitError : kExitOk;
  }

 private:
  // What the drawing shows now, widened by the extents of the building's shadows over the day.
  static QRectF FrameExtents(FormSession& s, const TLineList& building) {
    QRectF view = host::Renderer(s.host.document()).extents(host::ExportOptions().render);
    TSunSettings sun = s.form->Sun;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (form::GetShadoHani(building, sun, s.form->SunTexts(), x0, y0, x1, y1))
      view = view.isNull() ? QRectF(x0, y0, x1 - x0, y1 - y0) : view.united(QRectF(x0, y0, x1 - x0, y1 - y0));
    return view;
  }

  // hourly-0830 for 8:30.
  static std::string FrameName(double t) {
    const std::string hm = TimeToHM(t);
    std::string digits;
    for (char c : hm)
      if (c != ':') digits += c;
    return "hourly-" + digits;
  }

  std::string frames_;
};

}  // namespace

std::unique_ptr<Command> makeHourlyCommand() { return std::make_unique<HourlyCommand>(); }

}  // namespace shado::cli
