// ezdxf scripts (/usr/bin/python3, run by CliFolder::Python) that the tests of the regulation check, the
// sky-factor check and the application sheet share.
#pragma once

namespace shado::test {

// Writes the drawing named by its argument: a 30 m square site on layer SITE and a 20 m x 8 m box 3 m
// from its south side, 18 m high on layer LOW (passes 4 h / 2.5 h on the 4 m plane) and 27 m high on
// layer HIGH (fails); closed polylines with thickness.
inline constexpr const char* kSiteAndTwoBoxes = R"(
import ezdxf, sys
d = ezdxf.new('R2000')
m = d.modelspace()
m.add_lwpolyline([(0, 0), (30000, 0), (30000, 30000), (0, 30000)], close=True, dxfattribs={'layer': 'SITE'})
box = [(5000, 3000), (25000, 3000), (25000, 11000), (5000, 11000)]
m.add_lwpolyline(box, close=True, dxfattribs={'layer': 'LOW', 'thickness': 18000})
m.add_lwpolyline(box, close=True, dxfattribs={'layer': 'HIGH', 'thickness': 27000})
d.saveas(sys.argv[1])
)";

// What a run of --max-height with -o drew (arguments: the drawing, the run's JSON): whether the
// building at the height found is there (lines on SHADO_KENTOU) and whether its top is the height the
// JSON names. Prints "True True" when both hold.
inline constexpr const char* kStudyAtMaxHeight = R"(
import ezdxf, json, sys
m = ezdxf.readfile(sys.argv[1]).modelspace()
lines = m.query('LINE[layer=="SHADO_KENTOU"]')
top = max(max(e.dxf.start.z, e.dxf.end.z) for e in lines)
print(len(lines) > 0, abs(top / 1000 - json.loads(open(sys.argv[2]).read())['maxHeight']) < 1e-6)
)";

}  // namespace shado::test
