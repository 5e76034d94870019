/*
 * Shows how many rows a result has, next to a Count button, and keeps that text in step with a
 * grid model. The label gives the rows fetched so far, and the total once every row is fetched or
 * the server count has run. FTotal is -1 until a count succeeds, and a model reset puts it back to
 * -1. Rows inserted while the dataset is in insert state raise it by their span, and removed rows
 * lower it. Every change redraws the label through UpdateText.
 */
#include "URowCountPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

#include "UDataSetGridModel.h"
#include "UException.h"
#include "UGuard.h"
#include "UPgQuery.h"

namespace {

// Uses the user's locale for digit grouping, and the singular only for exactly one: 1 gives "1
// row", 0 gives "0 rows".
QString Rows(qint64 n) {
  return QLocale().toString(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

} // namespace

TRowCountPanel::TRowCountPanel(TDataSetGridModel* model, QWidget* parent)
    : QWidget(parent), FModel(model) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lblRowCount = new QLabel(this);
  lblRowCount->setObjectName(QStringLiteral("lblRowCount"));
  btnCountRows = new QToolButton(this);
  btnCountRows->setObjectName(QStringLiteral("btnCountRows"));
  btnCountRows->setText(QStringLiteral("Count"));
  btnCountRows->setToolTip(QStringLiteral("Count all rows"));
  btnCountRows->setAutoRaise(true);
  layout->addWidget(lblRowCount);
  layout->addWidget(btnCountRows);
  ConnectGuarded(btnCountRows, &QToolButton::clicked, this, &TRowCountPanel::btnCountRowsClick);
  // A new result has not been counted.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    FTotal = -1;
    UpdateText();
  });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            // A row added here counts in; rows fetched were counted already.
            if (FTotal >= 0 && FModel->DataSet()->State() == dsInsert)
              FTotal += last - first + 1;
            UpdateText();
          });
  connect(model, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            // The span is inclusive: first 3 and last 5 remove 3 rows from a known total.
            if (FTotal >= 0)
              FTotal -= last - first + 1;
            UpdateText();
          });
  UpdateText();
}

void TRowCountPanel::btnCountRowsClick() {
  try {
    // A failed count leaves FTotal as it was, so the label and the button stay as before.
    FTotal = FModel->DataSet()->CountAllRows();
  } catch (const Exception& e) {
    // With no handler set, the exception goes on to the caller and the label is not redrawn.
    if (!OnError)
      throw;
    OnError(e.Message());
  }
  UpdateText();
}

void TRowCountPanel::UpdateText() {
  TPgQuery* q = FModel->DataSet();
  if (!q->Active()) {
    lblRowCount->clear();
    btnCountRows->hide();
    return;
  }
  // In an English locale, 15 fetched with more left and FTotal 1200 reads "15 of 1,200 rows
  // fetched". With all rows fetched it reads "15 rows".
  const qint64 fetched = FModel->rowCount();
  const bool all = !q->CanFetchMore();
  if (all)
    lblRowCount->setText(Rows(fetched));
  else if (FTotal >= 0)
    lblRowCount->setText(QLocale().toString(fetched) + QStringLiteral(" of ") + Rows(FTotal) +
                         QStringLiteral(" fetched"));
  else
    lblRowCount->setText(Rows(fetched) + QStringLiteral(" fetched"));
  // The button is offered only while rows remain unfetched, no total is known yet and the query
  // can be run again.
  btnCountRows->setVisible(!all && FTotal < 0 && q->CanRefresh());
}
