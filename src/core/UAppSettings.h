#pragma once

// Whether the start-task dialog opens after logon; kept inverted as
// "NotShowLaunch" under the product key.
class TAppSettings {
public:
  static bool ShowLaunch;
  static void Load();
  static void Save();
};

inline const char* const ProductRegKey = "Software\\Quarnel\\Sorvanto";
