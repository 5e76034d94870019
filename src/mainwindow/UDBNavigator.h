#pragma once

#include <QWidget>
#include <memory>

class QToolButton;
class TPgDataSource;
class TPgQuery;

// Moves a dataset to its first, prior, next or last row; buttons that
// cannot move are disabled.
class TDBNavigator : public QWidget {
  Q_OBJECT
public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  void SetDataSet(TPgQuery* dataSet);
  // Follows the dataset's position.
  void UpdateButtons();

  QToolButton* nbFirst;
  QToolButton* nbPrior;
  QToolButton* nbNext;
  QToolButton* nbLast;

private:
  std::unique_ptr<TPgDataSource> FSource;
};
