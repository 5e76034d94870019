#include <QRegularExpression>
#include <QThread>
#include <libpq-fe.h>

#include "ImportFixture.h"
#include "UException.h"
#include "UImportPipeline.h"

// The default import sends the files in a pipeline, each with a sync point
// of its own: one transaction per file, without waiting for each answer.

namespace {

QString FileName(int i) {
  return QString("f%1.bin").arg(i, 4, 10, QChar('0'));
}

} // namespace

TEST_F(ImportTest, EachFileIsItsOwnTransactionAndAFailingFileFailsAlone) {
  const int files = TImportPipeline::WindowFiles + 44;
  const int bad = files / 2;
  std::map<QString, QString> md5; // name -> md5 of its file
  for (int i = 1; i <= files; ++i) {
    const QByteArray data = Bytes(50 + i, i);
    Put(FileName(i), data);
    md5[FileName(i).chopped(4)] = Md5(data);
  }
  Session.Table = "docs";
  const struct {
    QString title;
    int importType;
    QString setUp; // the rows there before the run
  } cases[] = {
      {"insert", 0, "select"},
      {"update", 1,
       "insert into %1.docs (name) select 'f' || lpad(n::text, 4, '0') from generate_series(1, " +
           QString::number(files) + ") n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.title));
    Exec("drop table if exists " + Schema + ".docs");
    // The bad file's row cannot hold a value.
    Exec("create table " + Schema +
         ".docs (name text unique, data bytea, tx bigint, check (name "
         "<> '" +
         FileName(bad).chopped(4) + "' or data is null))");
    Exec(c.setUp.arg(Schema));
    // The transaction that wrote the row.
    Exec("create or replace function " + Schema +
         ".docs_tx() returns trigger language plpgsql as $$ begin new.tx = txid_current(); "
         "return new; end $$");
    Exec("create trigger docs_tx before insert or update on " + Schema +
         ".docs for each row execute function " + Schema + ".docs_tx()");
    Session.ImportType = c.importType;
    QStringList errors;
    Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
    EXPECT_TRUE(errors[0].startsWith(In + "/" + FileName(bad) +
                                     "\r\nnew row for relation \"docs\" violates check constraint"))
        << qPrintable(errors[0]);
    EXPECT_EQ(Status().Errors, 1);
    EXPECT_EQ(Status().Converted, files - 1);
    QStringList expected;
    for (const auto& [name, sum] : md5)
      if (name != FileName(bad).chopped(4))
        expected << name + "|" + sum;
    EXPECT_EQ(Rows("select name, md5(data) from " + Schema +
                   ".docs where data is not null order by name"),
              expected);
    EXPECT_EQ(Rows("select count(distinct tx) from " + Schema + ".docs where data is not null"),
              QStringList{QString::number(files - 1)})
        << "one transaction per file";
    EXPECT_EQ(PQtransactionStatus(Connection()->Handle()), PQTRANS_IDLE);
    EXPECT_EQ(PQpipelineStatus(Connection()->Handle()), PQ_PIPELINE_OFF);
  }
  Session.ImportType = 0;
}

// The server goes while files are in flight: the run names the files that
// are committed, those whose commit is unknown and those not imported, and
// a resumed run then leaves every file in the table exactly once.
TEST_F(ImportTest, ALostConnectionMidWindowNamesWhatIsCommittedInDoubtAndNotImported) {
  const int files = TImportPipeline::WindowFiles + 50;
  std::map<QString, QString> md5;
  for (int i = 1; i <= files; ++i) {
    const QByteArray data = Bytes(100, i);
    Put(FileName(i), data);
    md5[FileName(i).chopped(4)] = Md5(data);
  }
  Exec("create table " + Schema + ".docs (id serial, name text, data bytea)");
  // The server takes its time over each row, so files wait in the pipeline.
  Exec("create function " + Schema +
       ".docs_slow() returns trigger language plpgsql as $$ begin perform pg_sleep(0.01); "
       "return new; end $$");
  Exec("create trigger docs_slow before insert on " + Schema +
       ".docs for each row execute function " + Schema + ".docs_slow()");
  Session.Table = "docs";
  auto other = std::make_unique<TPgConnection>();
  ApplyTestLogon(*other);
  other->Open();
  const int pid = PQbackendPID(Connection()->Handle());
  QString message;
  try {
    Run([&](TLobImporter& i) {
      i.Status()->OnProgress = [&] {
        if (i.Status()->Converted != 40)
          return;
        // Some files are committed, and their answers wait unread.
        while (other->SelectValue("select count(*) from " + Schema + ".docs").toInt() < 5)
          QThread::msleep(5);
        other->SelectValue("select pg_terminate_backend($1)", {pid});
        while (other->SelectValue("select count(*) from pg_stat_activity where pid = $1", {pid})
                   .toInt() > 0)
          QThread::msleep(5);
      };
    });
    ADD_FAILURE() << "the run did not stop";
  } catch (const Exception& e) {
    message = e.Message();
  }
  const QRegularExpression said(
      "^The connection to the server was lost; the run stopped\\. Committed: the first (\\d+) of " +
      QString::number(files) +
      " files, up to and including \"[^\"]*/(f\\d+)\\.bin\" \\(less any reported as failed or "
      "skipped\\)\\. In doubt: (\\d+) files from \"[^\"]*/(f\\d+)\\.bin\" to "
      "\"[^\"]*/(f\\d+)\\.bin\" "
      "were sent, but the server's answer did not come: whether they are in the table is "
      "unknown\\. Not imported: the other (\\d+) files, from \"[^\"]*/(f\\d+)\\.bin\" on\\.$");
  const QRegularExpressionMatch m = said.match(message);
  ASSERT_TRUE(m.hasMatch()) << qPrintable(message);
  const int committed = m.captured(1).toInt(), doubt = m.captured(3).toInt(),
            notImported = m.captured(6).toInt();
  EXPECT_GE(committed, 5) << "the answers that came before the loss count";
  EXPECT_GT(doubt, 0) << "files were in flight";
  EXPECT_GT(notImported, 0);
  EXPECT_EQ(committed + doubt + notImported, files);
  EXPECT_EQ(m.captured(2), FileName(committed).chopped(4));
  EXPECT_EQ(m.captured(4), FileName(committed + 1).chopped(4));
  EXPECT_EQ(m.captured(5), FileName(committed + doubt).chopped(4));
  EXPECT_EQ(m.captured(7), FileName(committed + doubt + 1).chopped(4));
  // What the table holds bears it out.
  const QString stored = "select count(*) from " + Schema + ".docs where name between $1 and $2";
  const auto count = [&](int from, int to) {
    return other->SelectValue(stored, {FileName(from).chopped(4), FileName(to).chopped(4)}).toInt();
  };
  EXPECT_EQ(count(1, committed), committed);
  EXPECT_EQ(count(committed + doubt + 1, files), 0);

  // Resumed, every file is there once, as it was read.
  Connection()->Close();
  Connection()->Open();
  Exec("drop trigger docs_slow on " + Schema + ".docs");
  Session.SkipExistingNames = true;
  Run();
  Session.SkipExistingNames = false;
  EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  QStringList expected;
  for (const auto& [name, sum] : md5)
    expected << name + "|" + sum;
  EXPECT_EQ(Rows("select name, md5(data) from " + Schema + ".docs order by name"), expected);
}
