#include "UDBNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "UGuard.h"
#include "UImages.h"
#include "UPgDataSource.h"
#include "UPgQuery.h"

namespace {

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setAutoRaise(true);
  parent->layout()->addWidget(b);
  return b;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent), FSource(std::make_unique<TPgDataSource>()) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  nbFirst = MakeButton(this, "nbFirst", QStringLiteral("First record"),
                       ToolImage("go-first", QStyle::SP_MediaSkipBackward));
  nbPrior = MakeButton(this, "nbPrior", QStringLiteral("Prior record"),
                       ToolImage("go-previous", QStyle::SP_MediaSeekBackward));
  nbNext = MakeButton(this, "nbNext", QStringLiteral("Next record"),
                      ToolImage("go-next", QStyle::SP_MediaSeekForward));
  nbLast = MakeButton(this, "nbLast", QStringLiteral("Last record"),
                      ToolImage("go-last", QStyle::SP_MediaSkipForward));
  const auto move = [this](QToolButton* b, void (TPgQuery::*step)()) {
    ConnectGuarded(b, &QToolButton::clicked, this, [this, step] {
      if (TPgQuery* q = FSource->DataSet())
        (q->*step)();
    });
  };
  move(nbFirst, &TPgQuery::First);
  move(nbPrior, &TPgQuery::Prior);
  move(nbNext, &TPgQuery::Next);
  move(nbLast, &TPgQuery::Last);
  FSource->OnDataChange = [this](TPgDataSource&, TPgField*) { UpdateButtons(); };
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  FSource->OnDataChange = nullptr;
}

void TDBNavigator::SetDataSet(TPgQuery* dataSet) {
  FSource->SetDataSet(dataSet);
  UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  TPgQuery* q = FSource->DataSet();
  const bool active = q && q->Active() && !q->IsEmpty();
  const bool canBack = active && q->RecNo() > 1;
  const bool canForward = active && !q->Eof();
  nbFirst->setEnabled(canBack);
  nbPrior->setEnabled(canBack);
  nbNext->setEnabled(canForward);
  nbLast->setEnabled(canForward);
}
