/*
 * A process-wide, mutex-guarded map from qualified class names to creator functions. Register
 * stores a creator and the Create methods call it. An unknown name is logged and thrown from Find.
 */
#include "URttiUtil.h"

#include <QHash>
#include <QMutex>

#include "ULog.h"
#include "ULogger.h"

namespace {

struct TClassRegistry {
  QMutex Mutex;
  QHash<QString, TRttiUtil::TCreator> Creators;
};

TClassRegistry& Classes() {
  // Built on first use, so registrations made during static initialization in other files do not
  // depend on initialization order.
  static TClassRegistry registry;
  return registry;
}

TRttiUtil::TCreator Find(const QString& qualifiedName) {
  TClassRegistry& r = Classes();
  {
    // The lock covers only the lookup and is released before logging and throwing.
    QMutexLocker lock(&r.Mutex);
    auto it = r.Creators.constFind(qualifiedName);
    if (it != r.Creators.constEnd())
      return it.value();
  }
  QString message = QStringLiteral("Can not find class type: ") + qualifiedName;
  TLog::GetGlobalLogger()->Error(message);
  throw Exception(message);
}

} // namespace

void TRttiUtil::Register(const QString& qualifiedName, TCreator creator) {
  TClassRegistry& r = Classes();
  QMutexLocker lock(&r.Mutex);
  // QHash::insert replaces any creator already registered under the same name.
  r.Creators.insert(qualifiedName, std::move(creator));
}

bool TRttiUtil::IsRegistered(const QString& qualifiedName) {
  TClassRegistry& r = Classes();
  QMutexLocker lock(&r.Mutex);
  return r.Creators.contains(qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString& qualifiedName) {
  // Plain objects get a null owner.
  return std::unique_ptr<TObject>(Find(qualifiedName)(nullptr));
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const QString& qualifiedName, QObject* owner) {
  return std::unique_ptr<TObject>(Find(qualifiedName)(owner));
}
