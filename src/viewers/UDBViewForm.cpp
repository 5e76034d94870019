/*
 * Gives every viewer tab its shared frame and file handling. The frame is a margin-free vertical
 * layout with an optional notice line on top, and a control's own data link can be bound to the
 * viewer's field. Saving runs the save box with the viewer's filter and hands the field to
 * WriteValueFile. Loading runs the open box and hands the file to ReadValueFile, which first puts
 * the query into edit mode through EditField. Subclasses override the write and read steps and the
 * filter but keep the dialog flow. The file helpers throw Exception when a file cannot be opened
 * or written.
 */
#include "UDBViewForm.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "UException.h"
#include "UMessageService.h"
#include "UPgDataLink.h"
#include "UPgField.h"

const char* const TDBViewForm::BaseFilter = "All (*.*)|*.*";

TDBViewForm::TDBViewForm(QWidget* parent, const char* name, const QString& caption)
    : QWidget(parent), FLayout(new QVBoxLayout(this)) {
  setObjectName(QLatin1String(name));
  setWindowTitle(caption);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
}

void TDBViewForm::SetNotice(const QString& text) {
  if (!FNotice) {
    if (text.isEmpty())
      return;
    FNotice = new QLabel(this);
    FNotice->setObjectName(QStringLiteral("lblNotice"));
    FNotice->setWordWrap(true);
    FNotice->setMargin(6);
    FNotice->setStyleSheet(QStringLiteral("background: #fff3c4; color: #3a3000;"));
    // Index 0 puts the notice above any controls added earlier.
    FLayout->insertWidget(0, FNotice);
  }
  FNotice->setText(text);
  FNotice->setVisible(!text.isEmpty());
}

void TDBViewForm::BindControlLink(TPgDataLink& control, TPgDataLink* link) {
  // The link is unbound first and the source set last, so it binds with the read-only flag and
  // field name already in place.
  control.SetDataSource(nullptr);
  control.SetReadOnly(link->ReadOnly());
  control.SetFieldName(link->FieldName());
  control.SetDataSource(link->DataSource());
}

QByteArray TDBViewForm::ReadFileBytes(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, f.errorString()));
  return f.readAll();
}

void TDBViewForm::WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
  QFile f(fileName);
  // A short write or a failed flush counts as failure, just like a failed open.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
      !f.flush())
    throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, f.errorString()));
}

TDBViewForm::~TDBViewForm() = default;

QString TDBViewForm::GetFileFilter() const {
  return QLatin1String(BaseFilter);
}

QString TDBViewForm::DialogFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList entries;
  // Parts are read in pairs, and a trailing description without a pattern is dropped. E.g. "Text
  // (*.txt)|*.txt;*.log|All (*.*)|*.*" gives "Text (*.txt *.log);;All (*.*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // The box takes its patterns from the parentheses, blank-separated.
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    QString description = parts[i];
    const qsizetype open = description.lastIndexOf(u'(');
    if (open >= 0 && description.endsWith(u')'))
      description = description.left(open).trimmed();
    entries << description + QStringLiteral(" (") + patterns + u')';
  }
  return entries.join(QLatin1String(";;"));
}

TPgField* TDBViewForm::Field() const {
  return FDataLink ? FDataLink->Field() : nullptr;
}

void TDBViewForm::Attach(TPgDataLink* link) {
  FDataLink = link;
}

void TDBViewForm::Detach() {}

void TDBViewForm::PostEdits() {}

void TDBViewForm::ChooseFont() {}

QString TDBViewForm::RunOpenDialog(const QString& filter) {
  return TMessageService::GetOpenFileName(QStringLiteral("Open"), QString(), DialogFilter(filter),
                                          this);
}

QString TDBViewForm::RunSaveDialog(const QString& filter) {
  return TMessageService::GetSaveFileName(QStringLiteral("Save As"), QString(),
                                          DialogFilter(filter), QString(), this);
}

void TDBViewForm::ShowSaved(const QString& fileName) {
  TMessageService::Information(QStringLiteral("File ") + QFileInfo(fileName).absoluteFilePath() +
                                   QStringLiteral(" saved."),
                               this);
}

TPgField* TDBViewForm::EditField() {
  TPgField* field = Field();
  if (!field)
    throw Exception(QStringLiteral("No value to change: the query is closed."));
  // Edit can be refused, for example on a read-only link; the message then names the field.
  if (!FDataLink->Edit())
    throw Exception(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
  return field;
}

void TDBViewForm::SaveValueToFile() {
  TPgField* field = Field();
  if (!field)
    return;
  const QString file = RunSaveDialog(GetFileFilter());
  if (file.isEmpty())
    return;
  // Write errors propagate, so the saved message appears only after a write that did not throw.
  WriteValueFile(field, file);
  ShowSaved(file);
}

void TDBViewForm::WriteValueFile(const TPgField* field, const QString& fileName) {
  field->SaveToFile(fileName);
}

void TDBViewForm::ReadValueFile(const QString& fileName) {
  EditField()->LoadFromFile(fileName);
}

QString TDBViewForm::LoadFieldFromFile() {
  if (!Field())
    return QString();
  const QString file = RunOpenDialog(GetFileFilter());
  if (!file.isEmpty())
    ReadValueFile(file);
  return file;
}

void TDBViewForm::LoadValueFromFile() {
  LoadFieldFromFile();
}
