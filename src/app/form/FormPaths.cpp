/*
 * Derives every file location from one folder, and picks the per-user folder from XDG_CONFIG_HOME,
 * then HOME, then the password database, then the working directory.
 */
#include "app/form/FormPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace shado::form {

TFormPaths TFormPaths::InFolder(const std::filesystem::path& dir) {
  TFormPaths p;
  p.ConfigDir = dir;
  p.SettingsFile = dir / "Shado.ini";
  p.CityFile = dir / "shado_ido.txt";
  p.DxfFile = dir / "Shado.dxf";
  p.DxfNow = dir / "dxfnow.dxf";
  p.DxfPre = dir / "dxfpre.dxf";
  return p;
}

std::filesystem::path TFormPaths::UserConfigDir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    std::filesystem::path p(xdg);
    if (p.is_absolute()) return p / "shado";
  }
  std::filesystem::path home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    // sysconf returns -1 when the limit is indeterminate; a 16384-byte buffer is used instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A failed lookup, or an entry without a home folder, leaves the working directory as home,
    // giving <cwd>/.config/shado.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
      home = result->pw_dir;
    else
      home = std::filesystem::current_path();
  }
  return home / ".config" / "shado";
}

}  // namespace shado::form
