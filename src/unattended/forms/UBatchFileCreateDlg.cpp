#include "UBatchFileCreateDlg.h"

#include <QLabel>
#include <QLineEdit>

#include "UBatchOptions.h"

void TBatchFileCreateDlg::SetParamName(const QString& name) {
  if (name.toLower() != QLatin1String("task"))
    return;
  lblSessionFile->setText(QStringLiteral("Task File"));
  FOptions->ParamName = QStringLiteral("task");
}

void TBatchFileCreateDlg::SetSessionFile(const QString& path) {
  edtSessionFile->setText(path);
  // Only the file name's own extension is replaced (a folder may carry
  // the same one), and a name without one gets the new one added: the
  // script must never take the task file's place.
  const int slash = path.lastIndexOf(u'/');
  const int dot = path.lastIndexOf(u'.');
  const QString stem = dot > slash + 1 ? path.left(dot) : path;
  auto derived = [&](const QString& newExt) { return path.isEmpty() ? QString() : stem + newExt; };
  edtLogFile->setText(derived(QStringLiteral(".log")));
  edtBatchFile->setText(derived(QStringLiteral(".sh")));
}
