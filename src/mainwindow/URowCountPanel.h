#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class TDataSetGridModel;

// The status bar's count of a result's rows: the rows fetched so far, and
// the total once all are fetched or counted on request.
class TRowCountPanel : public QWidget {
  Q_OBJECT
public:
  explicit TRowCountPanel(TDataSetGridModel* model, QWidget* parent = nullptr);

  // Counts the rows of the whole result on the server.
  void btnCountRowsClick();
  void UpdateText();

  QLabel* lblRowCount;
  QToolButton* btnCountRows;
  // Where a failed count says why.
  std::function<void(const QString&)> OnError;

private:
  TDataSetGridModel* FModel;
  qint64 FTotal = -1;
};
