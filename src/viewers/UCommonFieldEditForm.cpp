/*
 * Sets up the shared field editor window from its designer form. It gives the actions icons and
 * tips, binds the tool buttons to them, and fills the arrays and pointers the base form uses for
 * search, paging and tabs. Action signals are wired through ConnectGuarded to the base's paging
 * and tab handlers and to this form's file, font and edit handlers. Each of those handlers
 * forwards to the viewer on the active tab. Load is enabled only while a data link that may write
 * is set.
 */
#include "UCommonFieldEditForm.h"
#include "ui_UCommonFieldEditForm.h"

#include <QApplication>
#include <QStyle>

#include "UDBViewForm.h"
#include "UGuardedSlot.h"
#include "UPgDataLink.h"

TCommonFieldEditForm::TCommonFieldEditForm(QWidget* owner)
    : TFieldEditForm(owner), ui(std::make_unique<Ui::TCommonFieldEditForm>()) {
  ui->setupUi(this);
  FormCreate();
}

TCommonFieldEditForm::~TCommonFieldEditForm() = default;

void TCommonFieldEditForm::FormCreate() {
  QStyle* style = QApplication::style();
  ui->acLoad->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
  ui->acSave->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
  ui->actPrior->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
  ui->actNext->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
  ui->acLoad->setToolTip(QStringLiteral("Load form file"));
  ui->acSave->setToolTip(QStringLiteral("Save to file"));
  ui->tbOpen->setDefaultAction(ui->acLoad);
  ui->tbSave->setDefaultAction(ui->acSave);
  ui->tbPrior->setDefaultAction(ui->actPrior);
  ui->tbNext->setDefaultAction(ui->actNext);

  // Slots 0 to 2 hold find, find next and replace, in the same order in both arrays.
  FSearchItems[0] = ui->mniSearchFind;
  FSearchItems[1] = ui->mniSearchFindNext;
  FSearchItems[2] = ui->mniSearchReplace;
  FSearchButtons[0] = ui->btnSearchFind;
  FSearchButtons[1] = ui->btnSearchFindNext;
  FSearchButtons[2] = ui->btnSearchReplace;
  FPriorAction = ui->actPrior;
  FNextAction = ui->actNext;
  FPageControl = ui->pgcData;

  ConnectGuarded(ui->actPrior, &QAction::triggered, this, [this] { PriorExecute(); });
  ConnectGuarded(ui->actNext, &QAction::triggered, this, [this] { NextExecute(); });
  ConnectGuarded(ui->pgcData, &QTabWidget::currentChanged, this,
                 [this](int index) { PageChanged(index); });
  ConnectGuarded(ui->acLoad, &QAction::triggered, this, &TCommonFieldEditForm::acLoadExecute);
  ConnectGuarded(ui->acSave, &QAction::triggered, this, &TCommonFieldEditForm::acSaveExecute);
  ConnectGuarded(ui->mniFont, &QAction::triggered, this, &TCommonFieldEditForm::mniFontClick);
  const std::pair<QAction*, const char*> edits[] = {{ui->EditCut1, "cut"},
                                                    {ui->EditCopy1, "copy"},
                                                    {ui->EditPaste1, "paste"},
                                                    {ui->EditSelectAll1, "selectAll"},
                                                    {ui->EditUndo1, "undo"}};
  for (const auto& [action, method] : edits)
    ConnectGuarded(action, &QAction::triggered, this, [this, m = method] { EditAction(m); });
  resize(688, 426);
}

void TCommonFieldEditForm::SetDataLink(TPgDataLink* link) {
  TFieldEditForm::SetDataLink(link);
  UpdateLoadAction();
}

void TCommonFieldEditForm::UpdateLoadAction() {
  // Disabled both with no link and with a read-only one.
  ui->acLoad->setEnabled(FDataLink && !FDataLink->ReadOnly());
}

void TCommonFieldEditForm::acLoadExecute() {
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->LoadValueFromFile();
  // The caption is refreshed whether or not the viewer loaded anything.
  UpdateCaption();
}

void TCommonFieldEditForm::acSaveExecute() {
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->SaveValueToFile();
}

void TCommonFieldEditForm::mniFontClick() {
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->ChooseFont();
}

void TCommonFieldEditForm::EditAction(const char* method) {
  QWidget* focus = QApplication::focusWidget();
  // Only a focused widget inside this window receives the action, so edit commands never act on
  // another window.
  if (!focus || !isAncestorOf(focus))
    return;
  // Text controls and the code editor have these as slots.
  QMetaObject::invokeMethod(focus, method);
}
