#pragma once

#include <QStringList>
#include <memory>

#include "UDBViewForm.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTemporaryDir;
class TPathChooser;

// The Open With tab: writes the value to a temporary file and opens it
// with the program in "Execute with" (picked by the user, or the desktop's
// application for an extension), or with the desktop's launcher when none
// is given. Nothing is read back.
class TExtDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TExtDBViewForm(QWidget* parent = nullptr);
  ~TExtDBViewForm() override;
  // The value goes to a file only when the user opens it.
  bool ReadsWholeValue() const override { return false; }

  // The registry key and value of the chosen temp folder.
  static const char* const TempFolderKey;
  static const char* const TempFolderValue;

  QString TempFolder() const { return FTempFolder; }
  // The last file written: in a folder of this viewer's own (mode 0700)
  // inside the temp folder, removed when the editor window closes.
  QString TempFile() const { return FTempFile; }
  QString Mode() const { return FMode; }
  // The format list of this run, empty until it was built.
  static const QStringList& FormatList();

  void btnGetClick();
  void ListBox1DblClick();
  void btnExeClick();
  void btnClearClick();

  QWidget* Panel3;
  QLabel* Label1;
  QLineEdit* edtExt;
  QLabel* Label4;
  TPathChooser* deTempFolder;
  QPushButton* btnClear;
  QLabel* Label2;
  TPathChooser* feProgram;
  QPushButton* btnExe;
  QPushButton* btnGet;
  QSplitter* Splitter1;
  QListWidget* ListBox1;

private:
  void FormCreate();
  void feProgramChange(const QString& text);
  void deTempFolderChange(const QString& text);
  // Writes the value to a new file of that name, readable by the user only,
  // and returns its path.
  QString WriteTempFile(const QString& name);
  QString PrivateFolder();
  // The window closing takes the files with it.
  bool eventFilter(QObject* watched, QEvent* event) override;

  QString FTempFolder;
  QString FTempFile;
  QString FMode;
  std::unique_ptr<QTemporaryDir> FPrivateDir;
};
