/*
 * Collects the legend settings from the form; an empty Edit63 gives the layer SHADO_HANREI.
 */
#include "app/command/LegendOptions.h"

namespace shado::command {

diagrams::TLegendOptions LegendOptionsOf(const form::TForm1& form) {
  diagrams::TLegendOptions o;
  o.on = form.CheckBox60.Checked;
  o.layer = form.Edit63.Text.empty() ? "SHADO_HANREI" : form.Edit63.Text;
  o.textHeight = form.Number(form.Edit38);
  o.at = form.LegendAt;
  return o;
}

}  // namespace shado::command
