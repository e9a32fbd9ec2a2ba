// Feeds arbitrary bytes to the CAD link's DXF reader as the scratch file of the line tool: every
// input ends in a read, a report or "busy", and a report always says where.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzCheck.h"
#include "cad/DxfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/shado-fuzz-cad-dxf-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  shado::cad::TDxfReader reader;
  int boxes = 0;
  reader.MessageBox = [&](const std::string&, const std::string&) { ++boxes; };
  std::string version, status;
  const auto result = reader.ReadDxfFile(path, true, version, status);
  using shado::cad::TDxfReadResult;
  if (result == TDxfReadResult::Read) FUZZ_CHECK(status.empty());
  if (result != TDxfReadResult::Read) FUZZ_CHECK(!status.empty() && boxes > 0);
  (void)reader.GetLayerColor("0");
  return 0;
}
