#pragma once

#include <QString>

// Column types for the data-access field kinds ("integer", "blob", ...), for
// tables made to hold the columns of some other result.
class TNativeFieldTypeMap {
public:
  // Empty for a kind or database type it does not know.
  QString TypeOf(const QString& fieldKind,
                 const QString& dbType = QStringLiteral("PostgreSQL")) const;
};
