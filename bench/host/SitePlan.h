// A generated site plan for the host's benchmarks: a neighbourhood traced in, five entities per
// plot (a line, a closed polyline with bulges, a circle, an arc and a Japanese text) on 20
// layers, plots 12.5 units apart in rows of 300.
#pragma once

#include <memory>
#include <string>

#include "host/core/Document.h"

namespace shado::host::bench {

// `textTail`: words appended to every plot's text (a longer text makes a larger file).
std::unique_ptr<Document> MakeSitePlan(int entities, const std::string& textTail = {});

}  // namespace shado::host::bench
