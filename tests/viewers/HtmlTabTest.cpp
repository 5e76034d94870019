/*
 * These tests check that the Html tab's TSafeTextBrowser shows HTML stored in a memo while
 * refusing every resource the page names. The refused resources are a local picture, a local style
 * sheet, /dev/zero, a FIFO and a network address. Each page is its own row, and one editor window
 * walks them with Next, checking each page's text and the refused loads.
 */
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest/QTest>
#include <sys/stat.h>

#include "UDrumlett.h"
#include "USafeTextBrowser.h"
#include "ViewerFixture.h"

namespace {

class HtmlTabTest : public ViewerTest {};

} // namespace

// A page from the database reaches nothing: no local file (not even the
// ones that would hang or exhaust the program), no address. The page
// itself still shows.
TEST_F(HtmlTabTest, PagesLoadNothingTheyName) {
  // Real files written by the test, so a load would succeed and be seen if the browser allowed it.
  const QString picture = WriteFile("secret.png", PictureBytes("PNG"));
  const QString css = WriteFile("style.css", "p { color: #ff0000 }");
  const QString fifo = TTestEnv::Home() + "/pipe";
  // Opening a FIFO for reading waits for a writer, and none ever comes here.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  struct TCase {
    const char* What;
    QString Html;
    QTextDocument::ResourceType Type;
    QString Url;
  } cases[] = {
      {"picture file", "<img src=\"file://" + picture + "\">", QTextDocument::ImageResource,
       "file://" + picture},
      {"style sheet file", "<link rel=\"stylesheet\" href=\"file://" + css + "\">",
       QTextDocument::StyleSheetResource, "file://" + css},
      {"/dev/zero", "<img src=\"file:///dev/zero\">", QTextDocument::ImageResource,
       "file:///dev/zero"},
      {"a FIFO", "<img src=\"" + fifo + "\">", QTextDocument::ImageResource, fifo},
      {"an address", "<img src=\"http://127.0.0.1:9/x.png\">", QTextDocument::ImageResource,
       "http://127.0.0.1:9/x.png"},
  };
  Connect();
  int id = 0;
  for (const TCase& c : cases)
    InsertRow(++id, "<p>Hello</p>" + c.Html, "b");
  OpenQuery();
  TDrumlett editor(nullptr);
  Bind(editor, "memo");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.What);
      ClickTab(w, "Html");
      auto* browser = In<TSafeTextBrowser>(w, "WebBrowser");
      // Paints the page so it asks for its resources before the refusal count is read.
      browser->viewport()->repaint();
      QTextDocument* page = browser->document();
      EXPECT_TRUE(page->toPlainText().contains("Hello"));
      EXPECT_GE(browser->RefusedLoads(), 1);
      const QVariant got = page->resource(c.Type, QUrl(c.Url));
      // A refused picture comes back as a 1x1 image, and a refused style sheet as empty text.
      if (c.Type == QTextDocument::ImageResource)
        EXPECT_EQ(QImage::fromData(got.toByteArray()).size(), QSize(1, 1))
            << "an empty picture in place of the one named";
      else
        EXPECT_TRUE(got.toString().isEmpty()) << "nothing was read";
      // The style sheet would make paragraphs red, so a first block that is not red shows it was
      // not applied.
      EXPECT_NE(page->begin().charFormat().foreground().color(), QColor(Qt::red));
      QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    }
  }));
}
