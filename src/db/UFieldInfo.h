#pragma once

#include <QString>

// One column while a table is being designed.
class TFieldInfo {
public:
  QString Name;
  QString TypeName;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  QString DefaultValue;
};
