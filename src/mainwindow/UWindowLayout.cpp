/*
 * Keeps window states and grid column widths under the product's Layout registry key. Read and
 * Write store a state as Base64 text under its name. Column widths are stored as comma-separated
 * text under a name hashed from the column names, so every result with the same names in the same
 * order shares one layout. SetColumnWidths keeps the column layouts bounded by MaxColumnLayouts,
 * dropping values from the front of the list.
 */
#include "UWindowLayout.h"

#include <QCryptographicHash>

#include "UAppSettings.h"
#include "URegistry.h"

namespace {

QString LayoutKey() {
  return QString::fromLatin1(ProductRegKey) + QStringLiteral("\\Layout");
}

QString ColumnsKey() {
  return LayoutKey() + QStringLiteral("\\Columns");
}

// Results are told apart by their column names: the same table or query
// shows the same columns.
QString ColumnsName(const QStringList& columns) {
  // The names are joined with newlines, hashed with SHA-1 and cut to the first 20 hex characters.
  // For example, columns id and name hash the text "id\nname".
  return QString::fromLatin1(
      QCryptographicHash::hash(columns.join(u'\n').toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(20));
}

} // namespace

QByteArray TWindowLayout::Read(const QString& name) {
  TRegistry reg;
  if (!reg.OpenKey(LayoutKey(), false) || !reg.ValueExists(name))
    return QByteArray();
  try {
    return QByteArray::fromBase64(reg.ReadString(name).toLatin1());
  } catch (const std::exception&) {
    // Another kind of value under the name: as if none was kept.
    return QByteArray();
  }
}

void TWindowLayout::Write(const QString& name, const QByteArray& state) {
  TRegistry reg;
  reg.OpenKey(LayoutKey(), true);
  reg.WriteString(name, QString::fromLatin1(state.toBase64()));
}

QList<int> TWindowLayout::ColumnWidths(const QStringList& columns) {
  TRegistry reg;
  const QString name = ColumnsName(columns);
  // An empty column list never reads anything.
  if (columns.isEmpty() || !reg.OpenKey(ColumnsKey(), false) || !reg.ValueExists(name))
    return {};
  QList<int> widths;
  try {
    for (const QString& w : reg.ReadString(name).split(u',')) {
      bool ok = false;
      const int width = w.toInt(&ok);
      // One unreadable or negative entry discards the whole layout rather than applying part of
      // it.
      if (!ok || width < 0)
        return {};
      widths << width;
    }
  } catch (const std::exception&) {
    return {};
  }
  // Widths kept for a different number of columns are never returned.
  return widths.size() == columns.size() ? widths : QList<int>();
}

void TWindowLayout::SetColumnWidths(const QStringList& columns, const QList<int>& widths) {
  // Nothing is written for an empty list or a width count that does not match the columns.
  if (columns.isEmpty() || widths.size() != columns.size())
    return;
  QStringList text;
  for (int w : widths)
    text << QString::number(w);
  TRegistry reg;
  reg.Update([&] {
    reg.OpenKey(ColumnsKey(), true);
    // Written last, so the oldest layouts come first and go first.
    const QString name = ColumnsName(columns);
    reg.DeleteValue(name);
    reg.WriteString(name, text.join(u','));
    const QStringList names = reg.GetValueNames();
    // Deletes from the front until MaxColumnLayouts names remain. Example: with a limit of 3 and 5
    // names, indexes 0 and 1 are deleted.
    for (qsizetype i = 0; i + MaxColumnLayouts < names.size(); ++i)
      reg.DeleteValue(names[i]);
  });
}
