// Takes the pictures of the field data editor's tabs for the documentation:
// logs on with PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE, opens the
// demo table "documents" and saves the editor window on one sample per tab.
//   viewers_screenshot OUTPUT_FOLDER
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "UDrumlett.h"
#include "UFieldEditForm.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgQuery.h"
#include "UXmlForm.h"

namespace {

struct TShot {
  const char* File;
  const char* Name; // the sample's name in documents.name
  const char* Column;
  // The tab clicked; nullptr: the one the editor chose, which must be
  // Expected.
  const char* Tab;
  // What the user did before the picture, if anything.
  void (*Prepare)(TFieldEditForm* window) = nullptr;
  const char* Expected = nullptr;
};

// The find bar open on the notes, one match found.
void FindAndReplace(TFieldEditForm* window) {
  window->findChild<QAction*>(QStringLiteral("SearchReplace1"))->trigger();
  window->findChild<QLineEdit*>(QStringLiteral("edtFind"))->setText(QStringLiteral("import"));
  window->findChild<QLineEdit*>(QStringLiteral("edtReplace"))->setText(QStringLiteral("load"));
  window->findChild<QCheckBox*>(QStringLiteral("chkWholeWord"))->setChecked(true);
  window->findChild<QPushButton*>(QStringLiteral("btnFindNext"))->click();
}

bool Take(TPgQuery& query, TPgDataSource& source, const TShot& shot, const QString& folder) {
  query.First();
  while (!query.Eof() &&
         query.FieldByName(QStringLiteral("name"))->AsString() != QLatin1String(shot.Name))
    query.Next();
  if (query.Eof()) {
    std::fprintf(stderr, "no sample \"%s\"\n", shot.Name);
    return false;
  }
  TDrumlett editor(nullptr);
  editor.SetDataField(QLatin1String(shot.Column));
  editor.SetDataSource(&source);
  bool saved = false;
  // The window is modal: the picture is taken from inside its loop.
  QTimer::singleShot(0, [&] {
    TFieldEditForm* window = editor.Form();
    window->resize(900, 560);
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pgcData"));
    for (int i = 0; shot.Tab && i < pages->count(); ++i)
      if (pages->tabText(i) == QLatin1String(shot.Tab))
        pages->setCurrentIndex(i);
    if (!shot.Tab && pages->tabText(pages->currentIndex()) != QLatin1String(shot.Expected)) {
      std::fprintf(stderr, "%s opened on %s\n", shot.Name,
                   qPrintable(pages->tabText(pages->currentIndex())));
      window->close();
      return;
    }
    if (auto* xml = window->findChild<TXmlForm*>()) {
      if (pages->tabText(pages->currentIndex()) == QLatin1String("Xml"))
        xml->stXmlTree->expandAll();
    }
    if (shot.Prepare)
      shot.Prepare(window);
    QTimer::singleShot(1200, [&, window] {
      saved = window->grab().save(folder + u'/' + QLatin1String(shot.File));
      window->close();
    });
  });
  editor.Execute();
  editor.SetDataSource(nullptr);
  if (!saved)
    std::fprintf(stderr, "cannot write %s\n", shot.File);
  return saved;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: viewers_screenshot OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  TPgConnection connection;
  connection.SetServer(qEnvironmentVariable("PGHOST"));
  connection.SetPort(qEnvironmentVariableIntValue("PGPORT"));
  connection.SetUsername(qEnvironmentVariable("PGUSER"));
  connection.SetPassword(qEnvironmentVariable("PGPASSWORD"));
  connection.SetDatabase(qEnvironmentVariable("PGDATABASE"));
  connection.SetUseUnicode(true);
  try {
    connection.Open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot log on: %s\n", e.what());
    return 1;
  }
  TPgQuery query(&connection);
  query.SetFetchAll(false);
  query.SetSQL(QStringLiteral("select id, name, body, note from public.documents order by id"));
  TPgDataSource source(&query);
  query.Open();
  const TShot shots[] = {
      {"viewer-image.png", "sunset", "body", "Image"},
      {"viewer-pdf.png", "report", "body", "PDF"},
      {"viewer-rich.png", "letter", "body", "Rich"},
      {"viewer-xml.png", "catalog", "note", "Xml"},
      {"viewer-hex.png", "meadow", "body", "Hex"},
      {"viewer-text-binary.png", "meadow", "body", "Text"},
      {"viewer-find.png", "notes", "body", "Text", FindAndReplace},
      {"viewer-pdf-first.png", "report", "body", nullptr, nullptr, "PDF"},
  };
  const QString folder = QString::fromLocal8Bit(argv[1]);
  int failed = 0;
  for (const TShot& shot : shots)
    failed += Take(query, source, shot, folder) ? 0 : 1;
  return failed == 0 ? 0 : 1;
}
