/*
 * Checks that reading a very large bytea value through a throttled connection shows a modal
 * progress window, can be cancelled at once and, once let through, arrives whole. SetUp stores a
 * 24 MiB value and opens a second connection through a byte-counting relay. It then replaces the
 * fixture's query and data source with ones on that connection, so Bind points editors at the slow
 * path. The tests set the relay's rate and run the editor through Open, which polls the active
 * modal window.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "ByteCountingRelay.h"
#include "PgTest.h"
#include "UAlterBlobHexDBViewForm.h"
#include "UDrumlett.h"
#include "UHexView.h"
#include "UPgField.h"
#include "ViewerFixture.h"

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A 24 MiB value read through a relay that lets the server's bytes through
// slowly, as a far server would: the field editor reads it off the
// window's thread, shows its progress and lets the user cancel.
class ValueReadTest : public ViewerTest {
protected:
  void SetUp() override {
    ViewerTest::SetUp();
    if (IsSkipped())
      return;
    Connect();
    // EXTERNAL storage keeps the value out of line and uncompressed on the server.
    Connection->ExecSQL(
        QStringLiteral("alter table %1.t alter column blob set storage external").arg(Schema));
    // 24 MiB / 16 = 1,572,864 repeats of the 16-character string, so the value is exactly 24 MiB.
    Connection->ExecSQL(QStringLiteral("insert into %1.t values (1, 'm', convert_to(repeat("
                                       "'0123456789abcdef', %2), 'UTF8'), 'big')")
                            .arg(Schema)
                            .arg(24 * MiB / 16));
    BigMd5 = Stored(QStringLiteral("select md5(blob) from %1.t where id = 1").arg(Schema));
    // The relay forwards to the test server's port, and Slow connects to the relay's loopback
    // port, so every byte the query reads passes through it.
    Relay = std::make_unique<TByteCountingRelay>(TTestEnv::PgPort());
    Slow = std::make_unique<TPgConnection>();
    OpenAtLoopbackPort(*Slow, Relay->Port());
    // These replace the fixture's Query and Source, which Bind and TearDown then use.
    Query = std::make_unique<TPgQuery>(Slow.get());
    Query->SetFetchAll(false);
    Query->SetSQL(QStringLiteral("select id, blob from %1.t order by id").arg(Schema));
    Source = std::make_unique<TPgDataSource>(Query.get());
    Query->Open();
  }

  void TearDown() override {
    // The base releases Source, Query and Connection first, then the slow connection goes, and
    // only then the relay it talks through.
    ViewerTest::TearDown();
    Slow.reset();
    Relay.reset();
  }

  // Runs the editor; progress sees the progress window while it shows,
  // shown the editor window, which is closed then. Execute's result.
  bool Open(TDrumlett& editor, const std::function<void(QProgressDialog*)>& progress,
            const std::function<void(QWidget*)>& shown) {
    // Every 20 ms a visible progress dialog goes to progress; any other visible modal window is
    // taken as the editor, passed to shown and closed, so Execute can return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QProgressDialog*>(modal)) {
        if (dialog->isVisible() && progress)
          progress(dialog);
      } else if (modal && modal->isVisible()) {
        if (shown)
          shown(modal);
        modal->close();
      }
    });
    poll.start(20);
    return editor.Execute();
  }

  QString BigMd5;
  std::unique_ptr<TByteCountingRelay> Relay;
  std::unique_ptr<TPgConnection> Slow;
};

} // namespace

TEST_F(ValueReadTest, CancelStopsReadingAndNoEditorOpens) {
  TDrumlett editor(nullptr);
  Bind(editor, "blob");
  Relay->SetRateFromServer(4 * MiB);
  QString label;
  QElapsedTimer sinceCancel;
  bool editorShown = false;
  const bool opened = Open(
      editor,
      [&](QProgressDialog* dialog) {
        // Only the first progress call acts: it records the label, starts the clock and clicks the
        // dialog's button.
        if (sinceCancel.isValid())
          return;
        label = dialog->labelText();
        EXPECT_TRUE(dialog->isModal());
        sinceCancel.start();
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      },
      [&](QWidget*) { editorShown = true; });
  ASSERT_TRUE(sinceCancel.isValid()) << "the progress window showed";
  // Read after Open returns, so this is the time from the click until Execute gave up.
  EXPECT_LT(sinceCancel.elapsed(), 1000) << "cancel to ready";
  EXPECT_FALSE(opened);
  EXPECT_FALSE(editorShown);
  // The label must name the column and begin the size with 24, as the value is 24 MiB.
  EXPECT_TRUE(label.startsWith("Reading the value of column \"blob\" (24")) << qPrintable(label);

  // The result and its connection are as before: at full speed the same
  // value opens, every byte of it.
  Relay->SetRateFromServer(0);
  QString md5, tab;
  // Same editor, query and connection as the cancelled run, so the cancel left them usable.
  EXPECT_TRUE(Open(editor, nullptr, [&](QWidget* w) {
    tab = ActiveTab(w);
    md5 = Md5(Query->FieldByName("blob")->AsBytes());
  }));
  EXPECT_EQ(tab, "Hex");
  EXPECT_EQ(md5, BigMd5);
}

TEST_F(ValueReadTest, AValueReadInSlicesShowsHowFarItCame) {
  TDrumlett editor(nullptr);
  Bind(editor, "blob");
  Relay->SetRateFromServer(12 * MiB);
  int partway = 0;
  QString label, md5;
  qint64 hexSize = 0;
  const bool opened = Open(
      editor,
      [&](QProgressDialog* dialog) {
        // Counts only polls with the bar strictly between start and end, so a bar that jumps from
        // 0 to full does not count.
        if (dialog->maximum() > 0 && dialog->value() > 0 && dialog->value() < dialog->maximum()) {
          ++partway;
          label = dialog->labelText();
        }
      },
      [&](QWidget* w) {
        md5 = Md5(Query->FieldByName("blob")->AsBytes());
        // The hex view must hold the whole value, 24 MiB, not the part read so far.
        hexSize = w->findChild<TAlterBlobHexDBViewForm*>()->HexEditor->Size();
      });
  EXPECT_TRUE(opened);
  EXPECT_GE(partway, 2) << "the bar moved while the slices came";
  EXPECT_TRUE(label.contains(" of ")) << qPrintable(label);
  EXPECT_EQ(md5, BigMd5);
  EXPECT_EQ(hexSize, 24 * MiB);
}
