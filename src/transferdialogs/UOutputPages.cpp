/*
 * Builds the two-tab output area of the transfer dialogs and hands its widgets to an outputer. The
 * constructor creates the "Progress" page, with the notice, the bar with the percent beside it and
 * the status line, and then the read-only "Log" memo page. BindTo passes those widgets to
 * TProgressConvertOutputer::Bind, so it only makes sense after construction. SetLogCaption renames
 * the log tab.
 */
#include "UOutputPages.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "UProgressConvertOutputer.h"

TOutputPages::TOutputPages(QWidget* parent) : QTabWidget(parent) {
  auto* progress = new QWidget(this);
  progress->setObjectName(QStringLiteral("tsProgress"));
  auto* grid = new QGridLayout(progress);
  lblNotify = new QLabel(progress);
  lblNotify->setObjectName(QStringLiteral("lblNotify"));
  pbSave = new QProgressBar(progress);
  pbSave->setObjectName(QStringLiteral("pbSave"));
  pbSave->setTextVisible(false);
  lblPercent = new QLabel(progress);
  lblPercent->setObjectName(QStringLiteral("lblPercent"));
  lblPercent->setMinimumWidth(48);
  lblMessage = new QLabel(progress);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  grid->addWidget(lblNotify, 0, 0, 1, 2);
  grid->addWidget(pbSave, 1, 0);
  grid->addWidget(lblPercent, 1, 1);
  grid->addWidget(lblMessage, 2, 0, 1, 2);
  // Row 3 stays empty and takes all the spare height, which keeps the three used rows at the top
  // of the page.
  grid->setRowStretch(3, 1);
  addTab(progress, QStringLiteral("Progress"));

  auto* log = new QWidget(this);
  log->setObjectName(QStringLiteral("tsLog"));
  auto* box = new QVBoxLayout(log);
  box->setContentsMargins(0, 0, 0, 0);
  memOutput = new QPlainTextEdit(log);
  memOutput->setObjectName(QStringLiteral("memOutput"));
  memOutput->setReadOnly(true);
  memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->addWidget(memOutput);
  addTab(log, QStringLiteral("Log"));
}

void TOutputPages::SetLogCaption(const QString& caption) {
  // Index 1 is the log page, the second tab the constructor adds.
  setTabText(1, caption);
}

void TOutputPages::BindTo(TProgressConvertOutputer& outputer) {
  // The order follows Bind's parameters: lblMessage is passed as the status label and lblNotify as
  // the notice label.
  outputer.Bind(pbSave, lblMessage, lblNotify, lblPercent, memOutput);
}
