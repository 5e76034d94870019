/*
 * Writes the current field value to a file and hands it to an external program: one chosen by
 * hand, the desktop's default for an extension, or xdg-open. The format list is built once per run
 * into a static list shared by every instance, and forms created after that show it at once. Files
 * go into a private folder made under the temp folder on first use and made again when the temp
 * folder changes. That folder is destroyed with its files when the top window hides. The temp
 * folder's path is kept through ReadRegString and WriteRegString.
 */
#include "UExtDBViewForm.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "UDesktopApps.h"
#include "UException.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UOpenWithLauncher.h"
#include "UPathChooser.h"
#include "UPgDataLink.h"
#include "UPgField.h"
#include "UStorage.h"

const char* const TExtDBViewForm::TempFolderKey = "Software\\quarnel\\drumlett";
const char* const TExtDBViewForm::TempFolderValue = "tempfolder";

namespace {

// One list for the whole run, shared by every form; FormatsBuilt tells whether it has been filled.
QStringList& Formats() {
  static QStringList list;
  return list;
}
bool FormatsBuilt = false;

// The command of the application the desktop opens files with this
// extension with; empty when there is none.
QString OpenCommand(const QString& extension, QString* mimeComment = nullptr) {
  // The desktop files are read once, on the first call.
  static const TDesktopApps apps;
  // A name such as "x.pdf" lets the database match the type by its suffix alone.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension,
                                                         QMimeDatabase::MatchExtension);
  if (mimeComment)
    *mimeComment = type.comment();
  // An unknown extension yields the database's default type, which gets no application here.
  if (!type.isValid() || type.isDefault())
    return QString();
  QString file = apps.DefaultApplication(type.name());
  // Aliases are tried in turn only while no application has been found.
  for (const QString& alias : type.aliases())
    if (file.isEmpty())
      file = apps.DefaultApplication(alias);
  return file.isEmpty() ? QString() : TDesktopApps::Command(file);
}

} // namespace

const QStringList& TExtDBViewForm::FormatList() {
  return Formats();
}

TExtDBViewForm::TExtDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "ExtDBViewForm", QStringLiteral("Open With")) {
  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* grid = new QGridLayout(Panel3);
  Label1 = new QLabel(QStringLiteral("File extention"), Panel3);
  Label1->setObjectName(QStringLiteral("Label1"));
  edtExt = new QLineEdit(Panel3);
  edtExt->setObjectName(QStringLiteral("edtExt"));
  Label4 = new QLabel(QStringLiteral("Temp folder"), Panel3);
  Label4->setObjectName(QStringLiteral("Label4"));
  deTempFolder = new TPathChooser(TPathChooser::TKind::Folder, Panel3);
  deTempFolder->setObjectName(QStringLiteral("deTempFolder"));
  btnClear = new QPushButton(QStringLiteral("Clear Temp File"), Panel3);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  Label2 = new QLabel(QStringLiteral("Execute with"), Panel3);
  Label2->setObjectName(QStringLiteral("Label2"));
  feProgram = new TPathChooser(TPathChooser::TKind::File, Panel3);
  feProgram->setObjectName(QStringLiteral("feProgram"));
  btnExe = new QPushButton(QStringLiteral("Open"), Panel3);
  btnExe->setObjectName(QStringLiteral("btnExe"));
  btnGet = new QPushButton(QStringLiteral("Show File Format List"), Panel3);
  btnGet->setObjectName(QStringLiteral("btnGet"));
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(edtExt, 0, 1);
  grid->addWidget(Label4, 0, 2);
  grid->addWidget(deTempFolder, 0, 3);
  grid->addWidget(btnClear, 0, 4);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(feProgram, 1, 1, 1, 3);
  grid->addWidget(btnExe, 1, 4);
  grid->addWidget(btnGet, 2, 0, 1, 2);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(Panel3);
  ListBox1 = new QListWidget(Splitter1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  Splitter1->addWidget(ListBox1);
  Splitter1->setStretchFactor(1, 1);
  Layout()->addWidget(Splitter1);

  ConnectGuarded(btnGet, &QPushButton::clicked, this, &TExtDBViewForm::btnGetClick);
  ConnectGuarded(btnExe, &QPushButton::clicked, this, &TExtDBViewForm::btnExeClick);
  ConnectGuarded(btnClear, &QPushButton::clicked, this, &TExtDBViewForm::btnClearClick);
  ConnectGuarded(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
  ConnectGuarded(feProgram, &TPathChooser::Changed, this, &TExtDBViewForm::feProgramChange);
  ConnectGuarded(deTempFolder, &TPathChooser::Changed, this, &TExtDBViewForm::deTempFolderChange);
  FormCreate();
}

TExtDBViewForm::~TExtDBViewForm() = default;

void TExtDBViewForm::FormCreate() {
  FTempFolder = ReadRegString(QLatin1String(TempFolderKey), QLatin1String(TempFolderValue));
  if (FTempFolder.isEmpty())
    FTempFolder = GetAppDataFolder() + QStringLiteral("/drumlett");
  // mkdir creates only the last level; a missing parent leaves the folder absent.
  if (!QFileInfo::exists(FTempFolder))
    QDir().mkdir(FTempFolder);
  {
    // Blocked so filling in the stored path does not run deTempFolderChange and write it back.
    const QSignalBlocker quiet(deTempFolder);
    deTempFolder->SetText(FTempFolder);
  }
  if (FormatsBuilt) {
    ListBox1->addItems(Formats());
    btnGet->setEnabled(false);
  }
}

void TExtDBViewForm::btnGetClick() {
  if (!FormatsBuilt) {
    // One entry per registered extension whose type has a description and
    // a default application, in the order of the extensions.
    std::map<QString, QString> entries;
    // The map keeps entries sorted by extension, and the first type to claim an extension wins;
    // each entry reads like "PDF document (.pdf)".
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
      for (const QString& suffix : type.suffixes()) {
        const QString extension = u'.' + suffix;
        QString comment;
        if (entries.count(extension) || OpenCommand(extension, &comment).trimmed().isEmpty() ||
            comment.trimmed().isEmpty())
          continue;
        entries[extension] = comment + QStringLiteral(" (") + extension + u')';
      }
    for (const auto& [extension, entry] : entries)
      Formats() << entry;
    FormatsBuilt = true;
  }
  ListBox1->clear();
  ListBox1->addItems(Formats());
  btnGet->setEnabled(false);
}

void TExtDBViewForm::ListBox1DblClick() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item)
    return;
  const QString text = item->text();
  const qsizetype dot = text.lastIndexOf(u'.');
  if (dot < 0)
    return;
  // Drops the closing parenthesis: for "PDF document (.pdf)", size 19, the last dot is at 14, and
  // mid(14, 4) gives ".pdf".
  const QString extension = text.mid(dot, text.size() - 1 - dot);
  edtExt->setText(extension);
  feProgram->SetText(OpenCommand(extension));
  // Set after SetText, so the mode ends as "system" even if the new text is reported to
  // feProgramChange.
  FMode = QStringLiteral("system");
}

void TExtDBViewForm::feProgramChange(const QString& text) {
  if (!text.isEmpty())
    FMode = QStringLiteral("select");
}

void TExtDBViewForm::deTempFolderChange(const QString& text) {
  // An emptied chooser keeps the folder in use and the stored path.
  if (text.isEmpty())
    return;
  FTempFolder = text;
  WriteRegString(QLatin1String(TempFolderKey), QLatin1String(TempFolderValue), text);
}

QString TExtDBViewForm::PrivateFolder() {
  // A folder only this user can enter, under a name nobody can guess: no
  // one else can place a link or a file where ours go, whatever the temp
  // folder's own mode is.
  if (!FPrivateDir || !FPrivateDir->isValid() ||
      QFileInfo(FPrivateDir->path()).absolutePath() != QFileInfo(FTempFolder).absoluteFilePath()) {
    // Made when there is none, when it was lost, or when its parent is no longer the chosen temp
    // folder; replacing the old QTemporaryDir removes the old folder with its files. The XXXXXX
    // becomes random characters.
    FPrivateDir = std::make_unique<QTemporaryDir>(FTempFolder + QStringLiteral("/sorvanto-XXXXXX"));
    if (!FPrivateDir->isValid()) {
      const QString error = FPrivateDir->errorString();
      // Dropped, so the next call tries again instead of keeping an invalid folder.
      FPrivateDir.reset();
      throw Exception(
          QStringLiteral("Cannot create a folder in \"%1\": %2").arg(FTempFolder, error));
    }
    // Owner read, write and enter only: mode 0700.
    QFile::setPermissions(FPrivateDir->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return FPrivateDir->path();
}

QString TExtDBViewForm::WriteTempFile(const QString& name) {
  TPgField* field = Field();
  if (!field)
    throw Exception(QStringLiteral("No value to open: the query is closed."));
  // A '/' could place the file outside the private folder.
  if (name.contains(u'/'))
    throw Exception(QStringLiteral("A file extension cannot hold \"/\"."));
  const QString fileName = PrivateFolder() + u'/' + name;
  // An earlier copy (the program may still show it) makes way; the new
  // file is created afresh, never opened through a link.
  QFile::remove(fileName);
  // O_EXCL with O_NOFOLLOW fails if anything, a symbolic link included, is still at the path, and
  // 0600 keeps the file to its owner.
  const int fd = ::open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
  QFile f;
  // QFile owns the descriptor on success; on failure it is closed here.
  if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, f.errorString()));
  }
  field->SaveToStream(&f);
  if (!f.flush())
    throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, f.errorString()));
  // The top window is watched so that its closing removes the files; a form that is its own window
  // is not watched.
  if (QWidget* w = window(); w != this)
    w->installEventFilter(this);
  return fileName;
}

bool TExtDBViewForm::eventFilter(QObject* watched, QEvent* event) {
  // Minimising hides a window too, but leaves it visible.
  if (event->type() == QEvent::Hide && watched == window() && !window()->isVisible()) {
    // Destroying the QTemporaryDir removes the folder and the files in it, and FTempFile no longer
    // names an existing file.
    FPrivateDir.reset();
    FTempFile.clear();
  }
  return TDBViewForm::eventFilter(watched, event);
}

void TExtDBViewForm::btnExeClick() {
  const QString command = feProgram->Text().trimmed();
  // Without a program, the desktop's own application for the file's type.
  const QString launcher =
      command.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : QString();
  if (command.isEmpty() && launcher.isEmpty()) {
    TMessageService::Warning(
        QStringLiteral("Cannot open the value: no program is given in \"Execute with\", and no "
                       "launcher (xdg-open) is installed to open it with the desktop's "
                       "application."),
        this);
    return;
  }
  const QString extension = edtExt->text();
  // The extension gives the name: ".pdf" makes temp.pdf, an empty one temp.tmp.
  const QString fileName = WriteTempFile(extension.isEmpty() ? QStringLiteral("temp.tmp")
                                                             : QStringLiteral("temp") + extension);
  FTempFile = fileName;
  // By default the launcher gets the file as its only argument; a given command is turned into
  // program and arguments by CommandFor instead.
  QString program = launcher;
  QStringList arguments{fileName};
  if (!command.isEmpty())
    TOpenWithLauncher::CommandFor(command, fileName, program, arguments);
  QString error;
  if (!TOpenWithLauncher::Instance()->StartProgram(program, arguments, error))
    TMessageService::Warning(QStringLiteral("Cannot start \"%1\": %2.").arg(program, error), this);
}

void TExtDBViewForm::btnClearClick() {
  // Only the last file written is removed; the private folder stays.
  if (!FTempFile.isEmpty() && QFileInfo::exists(FTempFile))
    QFile::remove(FTempFile);
}
