/*
 * These tests check the Image tab of the field data editor. Save must write a picture's stored
 * bytes unchanged to the path the scripted file dialog returns, offering the format's own suffix.
 * The fit buttons must scale a small picture to the panel's width or height while keeping its
 * proportions, and Normal Size must restore it. Rows are inserted once and the editor is opened on
 * each in turn.
 */
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest/QTest>

#include "UDrumlett.h"
#include "ViewerFixture.h"

namespace {

class ImageTabTest : public ViewerTest {};

} // namespace

// Save writes the picture as it is stored, in any format the tab shows,
// with the format's own extension offered.
TEST_F(ImageTabTest, SaveWritesTheStoredBytes) {
  // Suffix is the default extension the save dialog must offer for that format.
  struct TCase {
    const char* What;
    QByteArray Value;
    QString Suffix;
  } cases[] = {
      {"JPEG", PictureBytes("JPEG", QSize(120, 80)), "jpg"},
      {"GIF, which has no writer", GifBytes(), "gif"},
      {"PNG", PictureBytes("PNG", QSize(30, 30)), "png"},
  };
  Connect();
  int id = 0;
  for (const TCase& c : cases)
    InsertRow(++id, "m", c.Value);
  OpenQuery();
  // id is reset so the loop walks the same rows that were inserted, by record number.
  id = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ++id;
    Query->SetRecNo(id);
    const QString saved = TTestEnv::Home() + QStringLiteral("/saved-%1.%2").arg(id).arg(c.Suffix);
    Boxes.FileRequests.clear();
    // The scripted file dialog returns this path once.
    Boxes.FileAnswers = {saved};
    TDrumlett editor(nullptr);
    Bind(editor, "blob");
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      EXPECT_EQ(ActiveTab(w), "Image");
      QTest::mouseClick(In<QToolButton>(w, "tbSave"), Qt::LeftButton);
    }));
    const QString stored =
        Stored(QStringLiteral("select md5(blob) from %1.t where id = %2").arg(Schema).arg(id));
    // Compares md5 hashes so that the file holds exactly the stored bytes and not a re-encoded
    // picture.
    EXPECT_EQ(stored, Md5(c.Value));
    EXPECT_EQ(Md5(ReadFile(saved)), stored);
    ASSERT_EQ(Boxes.FileRequests.size(), 1);
    EXPECT_EQ(Boxes.FileRequests[0].DefaultSuffix, c.Suffix);
    // Every case's filter lists GIF, whatever the picture's own format.
    EXPECT_TRUE(Boxes.FileRequests[0].Filter.contains("*.gif"));
    EXPECT_EQ(Boxes.Texts().value(0), "File " + saved + " saved.");
    Boxes.Shown.clear();
  }
}

// Fit Width and Fit Height make a small picture as wide or as high as the
// panel, keeping its proportions.
TEST_F(ImageTabTest, FitEnlargesSmallPictures) {
  Connect();
  // A 2:1 picture, so Fit Width gives a height of half the width: a 780-wide panel gives 390. Fit
  // Height gives a width of twice the height.
  InsertRow(1, "m", PictureBytes("PNG", QSize(40, 20)));
  OpenQuery();
  TDrumlett editor(nullptr);
  Bind(editor, "blob");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    // Resizing the window makes the panel wider than the picture, which the check below needs.
    w->resize(800, 600);
    auto* image = In<QLabel>(w, "DBImage");
    const QSize panel = In<QScrollArea>(w, "Panel1")->viewport()->size();
    ASSERT_GT(panel.width(), 40);
    EXPECT_EQ(image->size(), QSize(40, 20));
    QTest::mouseClick(In<QToolButton>(w, "btnFitWidth"), Qt::LeftButton);
    EXPECT_EQ(image->size(), QSize(panel.width(), qRound(panel.width() / 2.0)));
    QTest::mouseClick(In<QToolButton>(w, "btnFitHeight"), Qt::LeftButton);
    EXPECT_EQ(image->size(), QSize(panel.height() * 2, panel.height()));
    QTest::mouseClick(In<QToolButton>(w, "btnNormalSize"), Qt::LeftButton);
    EXPECT_EQ(image->size(), QSize(40, 20));
  }));
}
