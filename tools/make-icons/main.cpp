// Writes the program's icon as hicolor/NxN/apps/sorvanto.png under the
// given folder, in the sizes desktops use.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "UAppIcon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-icons FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    if (!QDir().mkpath(folder) ||
        !DrawAppIcon(size).save(folder + QStringLiteral("/sorvanto.png"), "PNG")) {
      std::fprintf(stderr, "make-icons: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
