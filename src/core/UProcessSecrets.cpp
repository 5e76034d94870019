#include "UProcessSecrets.h"

#include <cstring>
#include <sys/prctl.h>

void TProcessSecrets::Protect() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool TProcessSecrets::IsPasswordArgument(const QString& argument) {
  const qsizetype eq = argument.indexOf(u'=');
  if (eq < 0)
    return false;
  const QString key = argument.left(eq).trimmed();
  const QString value = argument.mid(eq + 1).trimmed();
  return (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
          key.compare(QLatin1String("postgres_password"), Qt::CaseInsensitive) == 0) &&
         !value.isEmpty() && value != QLatin1String("-");
}

void TProcessSecrets::HideArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!IsPasswordArgument(QString::fromLocal8Bit(argv[i])))
      continue;
    char* value = std::strchr(argv[i], '=') + 1;
    std::memset(value, '*', std::strlen(value));
  }
}
