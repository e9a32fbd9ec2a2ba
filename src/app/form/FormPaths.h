// Where the tool keeps its files: the settings, the city list and the DXF exchange files share one folder,
// the user's configuration folder $XDG_CONFIG_HOME/shado (default ~/.config/shado).
#pragma once

#include <filesystem>

namespace shado::form {

struct TFormPaths {
  std::filesystem::path ConfigDir;
  std::filesystem::path SettingsFile;  // Shado.ini
  std::filesystem::path CityFile;      // shado_ido.txt
  std::filesystem::path DxfFile;       // Shado.dxf, the exchange file of the line tool
  std::filesystem::path DxfNow;        // dxfnow.dxf
  std::filesystem::path DxfPre;        // dxfpre.dxf

  // All files inside dir.
  static TFormPaths InFolder(const std::filesystem::path& dir);
  // The user's folder: $XDG_CONFIG_HOME/shado when that variable holds an absolute path, else
  // $HOME/.config/shado (the home folder from the password database when HOME is unset).
  static std::filesystem::path UserConfigDir();
  static TFormPaths User() { return InFolder(UserConfigDir()); }
};

}  // namespace shado::form
