#pragma once

#include <QString>

// Root of the classes that are created by name: gives every object a virtual
// destructor and its class name, as the role factory's messages need them.
class TObject {
public:
  virtual ~TObject() = default;
  QString ClassName() const;
  static QString ClassNameOf(const std::type_info& type);
};
