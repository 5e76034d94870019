#include "UDBObjectFactory.h"

#include "UDBHelper.h"
#include "UDBTypeNames.h"
#include "URttiUtil.h"

TDBObjectFactory::TDBObjectFactory(const QString& dbType) : FDBType(dbType) {}

TDBObjectFactory::~TDBObjectFactory() = default;

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString& dbType) {
  return TRttiUtil::CreateObjectAs<TDBHelper>(BuildClassName(dbType, QStringLiteral("DBHelper")));
}
