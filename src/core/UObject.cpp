#include "UObject.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

QString TObject::ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
  std::free(name);
  return result;
}

QString TObject::ClassName() const {
  return ClassNameOf(typeid(*this));
}
