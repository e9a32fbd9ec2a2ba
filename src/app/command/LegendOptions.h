// The legend of the diagrams and the sun table as the form sets them: 凡例を記入 (CheckBox60), the
// layer (Edit63), the text height (Edit38) and the place shado-cli gives (TForm1::LegendAt).
#pragma once

#include "app/form/TForm1.h"
#include "diagrams/legend/Legend.h"

namespace shado::command {

// Throws form::TInputError when 文字高さ is no number.
diagrams::TLegendOptions LegendOptionsOf(const form::TForm1& form);

}  // namespace shado::command
