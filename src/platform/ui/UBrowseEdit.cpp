/*
 * A line edit whose trailing folder button opens the folder, open or save box that Kind picks,
 * starting from the current text and writing the choice back.
 */
#include "UBrowseEdit.h"

#include <QAction>
#include <QStyle>

#include "UGuardedSlot.h"
#include "UMessageService.h"

TBrowseEdit::TBrowseEdit(QWidget* parent) : QLineEdit(parent) {
  FBrowse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  FBrowse->setObjectName(QStringLiteral("actBrowse"));
  FBrowse->setToolTip(QStringLiteral("Browse"));
  ConnectGuarded(FBrowse, &QAction::triggered, this, [this] { Browse(); });
}

// Keeps each description of a description|pattern pair and joins them with ";;", e.g. "Text
// (*.txt)|*.txt|All (*)|*" gives "Text (*.txt);;All (*)"; an unpaired last part is dropped.
QString TBrowseEdit::QtFilter(const QString& filter) {
  if (!filter.contains(u'|'))
    return filter;
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << parts[i];
  return out.join(QStringLiteral(";;"));
}

void TBrowseEdit::Browse() {
  QString chosen;
  switch (Kind) {
  case TKind::Folder:
    chosen = TMessageService::GetExistingDirectory(QString(), text(), this);
    break;
  case TKind::OpenFile:
    chosen = TMessageService::GetOpenFileName(QString(), text(), QtFilter(Filter), this);
    break;
  case TKind::SaveFile:
    chosen =
        TMessageService::GetSaveFileName(QString(), text(), QtFilter(Filter), DefaultExt, this);
    break;
  }
  // An empty result, as on cancel, leaves the text as it was.
  if (!chosen.isEmpty()) {
    setText(chosen);
    setFocus();
  }
}
