/*
 * Small helpers for the tests: each file is read or written whole in binary mode, so bytes such as
 * CR and LF pass through unchanged; each test gets a scratch folder under the build tree; and the
 * sample drawings folder comes from a build-defined macro.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testutil {
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline void writeFile(const std::filesystem::path& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary);
  f << s;
}
// A fresh folder under the build tree for one test.
inline std::filesystem::path scratch(const std::string& name) {
  auto dir = std::filesystem::path(SHADO_BINARY_DIR) / "test-scratch" / "host-core" / name;
  // Removing first makes every call start from an empty folder, whatever an earlier run left
  // there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
inline std::filesystem::path samples() { return SHADO_DXF_SAMPLES_DIR; }
}  // namespace testutil
