#pragma once

#include <QString>

// Column type that new tables fall back to; read from config.ini only.
class TDBImportSettings {
public:
  static QString DefaultFieldType;
  static void Load();
};
