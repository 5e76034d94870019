#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

#include "UException.h"
#include "UObject.h"

class QObject;

// Classes found by their qualified name ("UPostgresDBHelper.TPostgresDBHelper"):
// a map from names to constructors, filled at start-up.
class TRttiUtil {
public:
  using TCreator = std::function<TObject*(QObject* owner)>;

  static void Register(const QString& qualifiedName, TCreator creator);
  template <class T> static void RegisterClassType(const QString& qualifiedName) {
    Register(qualifiedName, [](QObject*) -> TObject* { return new T(); });
  }
  // For components whose constructor takes an owner.
  template <class T> static void RegisterComponentType(const QString& qualifiedName) {
    Register(qualifiedName, [](QObject* owner) -> TObject* { return new T(owner); });
  }
  static bool IsRegistered(const QString& qualifiedName);

  // Throw "Can not find class type: " + name (also logged at error level)
  // when the name is unknown.
  static std::unique_ptr<TObject> CreateObject(const QString& qualifiedName);
  static std::unique_ptr<TObject> CreateComponent(const QString& qualifiedName, QObject* owner);

  // As above, and the object must belong to Base, else "Cast Error: ...".
  template <class Base> static std::unique_ptr<Base> CreateObjectAs(const QString& qualifiedName) {
    return CastTo<Base>(CreateObject(qualifiedName), QStringLiteral("TObject"));
  }
  template <class Base>
  static std::unique_ptr<Base> CreateComponentAs(const QString& qualifiedName, QObject* owner) {
    return CastTo<Base>(CreateComponent(qualifiedName, owner), QStringLiteral("TComponent"));
  }

private:
  template <class Base>
  static std::unique_ptr<Base> CastTo(std::unique_ptr<TObject> obj, const QString& heldAs) {
    if (Base* b = dynamic_cast<Base*>(obj.get())) {
      obj.release();
      return std::unique_ptr<Base>(b);
    }
    throw Exception(QStringLiteral("Cast Error: ") + heldAs + QStringLiteral(" to ") +
                    TObject::ClassNameOf(typeid(Base)) + QStringLiteral(", Real type: ") +
                    obj->ClassName());
  }
};
