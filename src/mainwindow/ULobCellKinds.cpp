/*
 * Caches the text each large-object cell shows, keyed by row and column. Text fills the cache on a
 * cell's first request and answers later ones from it; Forget drops one row's entries so its cells
 * are described again, and Clear drops everything.
 */
#include "ULobCellKinds.h"

#include <QLocale>

#include "UContentType.h"
#include "UPgQuery.h"

QString TLobCellKinds::Text(TPgQuery& dataSet, int row, int column, qint64 size) {
  const auto key = std::make_pair(row, column);
  if (const auto it = FTexts.find(key); it != FTexts.end())
    return it->second;
  QString text;
  // The dataset's rows count from 1, the grid's from 0.
  if (dataSet.CellIsNull(row + 1, column))
    text = QString();
  else if (size == 0)
    text = QLocale().formattedDataSize(0);
  else
    text = TContentType::Describe(dataSet.CellHead(row + 1, column), size);
  FTexts.emplace(key, text);
  return text;
}

void TLobCellKinds::Forget(int row) {
  // The map orders keys by row, then column, so the range from (row, 0) up to (row + 1, 0) holds
  // that row's cells with columns from 0 up.
  FTexts.erase(FTexts.lower_bound({row, 0}), FTexts.lower_bound({row + 1, 0}));
}
