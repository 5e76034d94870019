#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the windows looked like when last used, so the next run starts the
// same: the frame's size, place and maximised state, the splitters, and the
// column widths of each result layout a query window showed. Kept in the
// registry under "Software\Quarnel\Sorvanto\Layout".
class TWindowLayout {
public:
  // A saved state (geometry, splitter); empty when none was kept.
  static QByteArray Read(const QString& name);
  static void Write(const QString& name, const QByteArray& state);
  // The widths last given to the columns of a result with these column
  // names, in order; empty when none were kept or the names differ.
  static QList<int> ColumnWidths(const QStringList& columns);
  static void SetColumnWidths(const QStringList& columns, const QList<int>& widths);
  // The most recent layouts are kept, the oldest ones forgotten.
  static constexpr int MaxColumnLayouts = 200;
};
