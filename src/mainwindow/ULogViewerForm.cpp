/*
 * A dialog that shows a log text, set once by SetLogText, and scrolls it to the end.
 */
#include "ULogViewerForm.h"

#include <QScrollBar>

#include "ui_ULogViewerForm.h"

TLogViewerForm::TLogViewerForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TLogViewerForm>()) {
  ui->setupUi(this);
}

TLogViewerForm::~TLogViewerForm() = default;

void TLogViewerForm::SetLogText(const QString& text) {
  // The parameter is const and replace works in place, hence the copy.
  QString lines = text;
  // Windows line ends become single newlines before the text is shown.
  ui->memLog->setPlainText(lines.replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // The latest lines are the ones wanted.
  ui->memLog->verticalScrollBar()->setValue(ui->memLog->verticalScrollBar()->maximum());
}
