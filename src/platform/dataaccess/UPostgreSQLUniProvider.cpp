#include "UPostgreSQLUniProvider.h"

QString TPostgreSQLUniProvider::GetProviderName() const {
  return QStringLiteral("PostgreSQL");
}
