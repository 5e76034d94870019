/*
 * Exercises each of the field editor's viewers, from file filters and font storage to the Text,
 * Rich, Hex, Image, Html, JSON, PDF and Open With tabs. Most tests open a TDrumlett on the
 * fixture's live table. ViewersTest adds OnTab, which binds an editor, switches to a tab and runs
 * a callback on its window, plus helpers that click a tool button and reach a viewer object
 * through the window's selector. Results are read back from the query, the server, the saved files
 * and what Boxes recorded.
 */
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "UAlterBinaryHexDBViewForm.h"
#include "UAlterBlobHexDBViewForm.h"
#include "UAlterImageDBViewForm.h"
#include "UDBViewForm.h"
#include "UDBViewFormSelector.h"
#include "UDrumlett.h"
#include "UExtDBViewForm.h"
#include "UFieldEditForm.h"
#include "UFontUtil.h"
#include "UHexView.h"
#include "UHtmlDBViewForm.h"
#include "UJsonDBViewForm.h"
#include "UMemoDBViewForm.h"
#include "UPdfDBViewForm.h"
#include "UPgDataLink.h"
#include "URegistry.h"
#include "URtfReader.h"
#include "USafeTextBrowser.h"
#include "USimpleRichDBViewForm.h"
#include "UStorage.h"
#include "UStreamUtil.h"
#include "UXmlDBViewForm.h"
#include "ViewerFixture.h"

// Maps the QScintilla header's signals and slots words to Qt's macro forms for this include only,
// then removes the mapping again.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

namespace {

class ViewersTest : public ViewerTest {
protected:
  // Opens the large-object editor on a column of the current row, shows the
  // tab and runs act on the window.
  void OnTab(const QString& column, const QString& tab, const std::function<void(QWidget*)>& act,
             bool readOnly = false) {
    TDrumlett editor(nullptr);
    Bind(editor, column, readOnly);
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      // Clicks only when the tab is not already the active one.
      if (ActiveTab(w) != tab)
        ClickTab(w, tab);
      act(w);
    }));
  }
  // Clicks Load or Save on the window's tool bar.
  static void Click(QWidget* w, const char* button) {
    QTest::mouseClick(In<QToolButton>(w, button), Qt::LeftButton);
  }
  template <class T> static T* Viewer(QWidget* w) {
    // Reaches the viewer object of class T through the editor window's selector; the window must
    // be a TFieldEditForm.
    return dynamic_cast<TFieldEditForm*>(w)->Selector()->ViewerOfClass<T>();
  }
};

} // namespace

TEST(ViewerFilters, EachViewerOffersItsFiles) {
  TMemoDBViewForm text;
  TSimpleRichDBViewForm rich;
  THtmlDBViewForm html;
  TJsonDBViewForm json;
  TPdfDBViewForm pdf;
  TAlterBlobHexDBViewForm hex;
  TXmlDBViewForm xml;
  TExtDBViewForm openWith;
  // Each filter is description|pattern pairs joined by |, with ; between the patterns of one
  // entry.
  const std::pair<TDBViewForm*, QString> cases[] = {
      {&xml, "Xml file (*.xml)|*.xml"},
      {&openWith, "All (*.*)|*.*"},
      {&text, "Text file (*.txt)|*.txt|All (*.*)|*.*"},
      {&rich, "Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*"},
      {&html, "Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*"},
      {&json, "Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*"},
      {&pdf, "Pdf file (*.pdf)|*.pdf|All (*.*)|*.*"},
      {&hex, "All (*.*)|*.*"},
  };
  for (const auto& [viewer, filter] : cases)
    EXPECT_EQ(viewer->GetFileFilter(), filter) << viewer->Caption().toStdString();
  // DialogFilter makes Qt's form: pairs are joined by ;; and lose their pattern half, and ; inside
  // a description's pattern list becomes a space.
  EXPECT_EQ(TDBViewForm::DialogFilter(html.GetFileFilter()),
            "Html file (*.htm *.html);;Text file (*.txt);;All (*.*)");
}

// Save writes the stored value as CR LF lines; Load sets the field to the
// file's lines, each ended by a line break, decoded by its byte-order mark.
TEST_F(ViewersTest, TextSavesAndLoadsLines) {
  Connect();
  InsertRow(1, "one\ntwo", "b");
  InsertRow(2, "x", "b");
  OpenQuery();
  const QString saved = TTestEnv::Home() + "/saved.txt";
  // A file that starts with a UTF-16 little-endian byte-order mark; the length is given because
  // the literal holds NUL bytes.
  const QString utf16 = WriteFile("utf16.txt", QByteArray("\xff\xfe"
                                                          "a\0\xe9\0\n\0b\0",
                                                          10));
  // The first file dialog is Save's, the second Open's.
  Boxes.FileAnswers = {saved, utf16};
  // OK closes the "saved" notice; Save answers the question asked on closing with the loaded
  // change.
  Boxes.Answers = {TMsgResult::OK, TMsgResult::Save};
  OnTab("memo", "Text", [&](QWidget* w) {
    auto* memo = In<QPlainTextEdit>(w, "DBMemo");
    // An unsaved edit, so the saved file shows whether Save writes the memo or the stored value.
    QTest::keyClicks(memo, "unsaved ");
    Click(w, "tbSave");
    Click(w, "tbOpen");
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("a\xc3\xa9\nb\n")) << "shown at once";
  });
  EXPECT_EQ(ReadFile(saved), "one\r\ntwo\r\n") << "the stored value, not the memo's edits";
  ASSERT_EQ(Boxes.FileRequests.size(), 2);
  EXPECT_EQ(Boxes.FileRequests[0].Filter, "Text file (*.txt);;All (*.*)");
  EXPECT_EQ(Boxes.Texts().value(0), "File " + saved + " saved.");
  EXPECT_EQ(Boxes.Texts().value(1), "Save Changes?");
  // The stored value ends its lines in CR LF, while the memo shows plain line breaks.
  EXPECT_EQ(Stored(QStringLiteral("select encode(convert_to(memo, 'UTF8'), 'hex') from %1.t "
                                  "where id = 1")
                       .arg(Schema)),
            QByteArray("a\xc3\xa9\r\nb\r\n").toHex());
}

TEST(FontText, WritesAndReadsTheStoredForm) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  font.setBold(true);
  // An invalid colour is written as clWindowText; with the last argument false the colour part is
  // left out, as the third call shows.
  EXPECT_EQ(FontToText(font, QColor(), true), "1, \"Tahoma\", 8, [Bold], [clWindowText]");
  font.setItalic(true);
  font.setStrikeOut(true);
  // A custom colour is written as $00 then blue, green and red: red 0x12, green 0x34, blue 0x56
  // become $00563412.
  EXPECT_EQ(FontToText(font, QColor(0x12, 0x34, 0x56), true),
            "1, \"Tahoma\", 8, [Bold|Italic|Strikeout], [$00563412]");
  EXPECT_EQ(FontToText(font, Qt::red, false), "1, \"Tahoma\", 8, [Bold|Italic|Strikeout]");

  struct TCase {
    QString Text;
    QString Family;
    int Size;
    bool Bold, Italic, Underline;
    QColor Color;
  } cases[] = {
      {"1, \"Courier New\", 12, [Italic|Underline], [clRed]", "Courier New", 12, false, true, true,
       QColor(Qt::red)},
      {"0, \"Arial\", 9, [], [$00FF0000]", "Arial", 9, false, false, false, QColor(0, 0, 255)},
      // A broken size stops the reading; the name read before it stays.
      {"1, \"Verdana\", x, [Bold], [clRed]", "Verdana", 20, false, false, false, QColor(Qt::green)},
      {"", "Start", 20, false, false, false, QColor(Qt::green)},
  };
  for (const TCase& c : cases) {
    // Every case starts from Start, 20 pt and green, so whatever a case leaves untouched shows as
    // those.
    QFont f(QStringLiteral("Start"));
    f.setPointSize(20);
    QColor color(Qt::green);
    TextToFont(c.Text, f, color, true);
    EXPECT_EQ(f.family(), c.Family) << c.Text.toStdString();
    EXPECT_EQ(f.pointSize(), c.Size) << c.Text.toStdString();
    EXPECT_EQ(f.bold(), c.Bold) << c.Text.toStdString();
    EXPECT_EQ(f.italic(), c.Italic) << c.Text.toStdString();
    EXPECT_EQ(f.underline(), c.Underline) << c.Text.toStdString();
    EXPECT_EQ(color, c.Color) << c.Text.toStdString();
  }
}

// A font chosen in one Text viewer is stored, and viewers made later (also
// after a restart, which reads the registry file anew) take it.
TEST_F(ViewersTest, ChosenFontOutlivesTheProgram) {
  // A family with an italic face of its own: the first one installed may have
  // none (a maths font), and the dialog then falls back to another family.
  QString Family;
  // Takes the first family that has an Italic or Oblique face.
  for (const QString& f : QFontDatabase::families())
    if (QFontDatabase::italic(f, "Italic") || QFontDatabase::italic(f, "Oblique")) {
      Family = f;
      break;
    }
  ASSERT_FALSE(Family.isEmpty()) << "no font family with an italic face is installed";
  Connect();
  InsertRow(1, "text", "b");
  OpenQuery();
  OnTab("memo", "Text", [&](QWidget* w) {
    // Triggers the Font menu item and answers the font dialog it shows with Family, 15 pt, italic.
    EXPECT_TRUE(WithModal([&] { In<QAction>(w, "mniFont")->trigger(); },
                          [&](QWidget* box) {
                            auto* dialog = qobject_cast<QFontDialog*>(box);
                            ASSERT_NE(dialog, nullptr);
                            QFont f(Family);
                            f.setPointSize(15);
                            f.setItalic(true);
                            dialog->setCurrentFont(f);
                            dialog->accept();
                          }));
  });
  const QString stored = ReadRegString(TMemoDBViewForm::FontKey, TMemoDBViewForm::FontValue);
  EXPECT_TRUE(stored.startsWith("1, \"" + Family + "\", 15, [Italic]")) << stored.toStdString();
  // The registry file on disk holds it, and a new run reads it from there.
  EXPECT_TRUE(QString::fromUtf8(ReadFile(TRegistry::DefaultFileName())).contains(stored));
  // A viewer made after the dialog closed must read the stored font from the registry.
  TMemoDBViewForm later;
  EXPECT_EQ(later.DBMemo->font().family(), Family);
  EXPECT_EQ(later.DBMemo->font().pointSize(), 15);
  EXPECT_TRUE(later.DBMemo->font().italic());
}

// Typing in the Rich tab writes RTF back; the value reads back with its
// formatting.
TEST_F(ViewersTest, RichEditsAreStoredAsRtf) {
  Connect();
  // \fs20 is in half points, so the reader is expected to give 10 pt.
  InsertRow(1, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Plain \\b bold\\b0\\par}", "b");
  InsertRow(2, "not rtf at all", "b");
  OpenQuery();
  // The Save answer is for leaving the changed record 1 through tbNext.
  Boxes.Answers = {TMsgResult::Save};
  QString nextTab;
  OnTab("memo", "Rich", [&](QWidget* w) {
    auto* rich = In<QTextEdit>(w, "DBRichEdit");
    EXPECT_EQ(rich->toPlainText(), "Plain bold");
    QTextCursor c = rich->textCursor();
    c.movePosition(QTextCursor::End);
    rich->setTextCursor(c);
    QTest::keyClicks(rich, " more");
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    nextTab = ActiveTab(w);
  });
  EXPECT_EQ(nextTab, "Text") << "a value that only mentions rtf is no RTF";
  const QString stored = Stored(QStringLiteral("select memo from %1.t where id = 1").arg(Schema));
  EXPECT_TRUE(stored.startsWith("{\\rtf1")) << stored.toStdString();
  QTextDocument doc;
  TRtfReader::Read(stored.toUtf8(), &doc);
  EXPECT_EQ(doc.toPlainText(), "Plain bold more");
  QTextCursor at(&doc);
  // charFormat at a position is the format of the character before it: 8 follows the o of "bold",
  // 3 the a of "Plain".
  at.setPosition(8);
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
  at.setPosition(3);
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Normal);
  EXPECT_EQ(at.charFormat().fontFamilies().toStringList().value(0), "Arial");
  EXPECT_EQ(at.charFormat().fontPointSize(), 10);
}

// The hex view of a large value: the bytes are not copied, only the lines
// in view are painted, and the keyboard reaches the end.
TEST_F(ViewersTest, HexShowsLargeValuesInPlace) {
  Connect();
  QByteArray big(8 * 1024 * 1024, '\0');
  // char(i * 7) wraps modulo 256, so every line of 16 bytes differs from its neighbours.
  for (int i = 0; i < big.size(); ++i)
    big[i] = char(i * 7);
  InsertRow(1, "m", big);
  OpenQuery();
  OnTab("blob", "Hex", [&](QWidget* w) {
    auto* hex = In<THexView>(w, "HexEditor");
    // 8 MiB / 16 bytes = 524,288 lines.
    EXPECT_EQ(hex->LineCount(), big.size() / 16);
    EXPECT_EQ(hex->Data().constData(), Query->FieldByName("blob")->RawData().data())
        << "shown where the query holds it";
    EXPECT_EQ(hex->LineText(1), "00000010  70 77 7E 85 8C 93 9A A1 A8 AF B6 BD C4 CB D2 D9  "
                                "pw~.............");
    hex->setFocus();
    // Ctrl+End puts the last line at the bottom of the view.
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(hex->TopLine() + hex->VisibleLines(), hex->LineCount());
    QTest::keyClick(hex, Qt::Key_PageUp);
    EXPECT_EQ(hex->TopLine() + 2 * hex->VisibleLines(), hex->LineCount());
    // Forces a paint of the lines in view while the window is open.
    hex->viewport()->repaint();
  });
}

// Byte columns: the value through a stream, saved and loaded as files.
TEST_F(ViewersTest, ByteColumnHexSavesAndLoads) {
  Connect();
  InsertRow(1, "m", QByteArray("\x00\x01\x02zz", 5));
  OpenQuery();
  // The viewer is attached through a data link of its own, with no editor window.
  TAlterBinaryHexDBViewForm viewer;
  TPgDataLink link;
  link.SetFieldName("blob");
  link.SetDataSource(Source.get());
  viewer.Attach(&link);
  EXPECT_EQ(viewer.HexEditor->Data(), QByteArray("\x00\x01\x02zz", 5));
  const QString saved = TTestEnv::Home() + "/bytes.bin";
  const QString loaded = WriteFile("load.bin", "new bytes");
  const QString empty = WriteFile("empty.bin", "");
  // Three file dialogs follow: Save, then Load, then Load of the empty file.
  Boxes.FileAnswers = {saved, loaded, empty};
  viewer.SaveValueToFile();
  EXPECT_EQ(ReadFile(saved), QByteArray("\x00\x01\x02zz", 5));
  viewer.LoadValueFromFile();
  EXPECT_EQ(viewer.HexEditor->Data(), "new bytes") << "the loaded file shows at once";
  EXPECT_EQ(Query->FieldByName("blob")->AsBytes(), "new bytes");
  viewer.LoadValueFromFile();
  EXPECT_TRUE(Query->FieldByName("blob")->IsNull()) << "an empty file is no value";
  // Drops the loaded edits, so nothing is posted before the link is detached.
  Query->Cancel();
  viewer.Detach();

  QBuffer stream;
  VariantToStream(QVariant(QByteArray("abc")), &stream);
  // After writing, the stream is back at 0, so it can be read straight away.
  EXPECT_EQ(stream.pos(), 0);
  EXPECT_EQ(StreamToVariant(&stream).toByteArray(), "abc");
  // A null variant leaves the stream empty, and an empty stream reads back as null.
  VariantToStream(QVariant(), &stream);
  EXPECT_EQ(stream.size(), 0);
  EXPECT_TRUE(StreamToVariant(&stream).isNull());
}

TEST_F(ViewersTest, ImageFitsSavesAndLoads) {
  Connect();
  // A 4:1 picture, wider than any panel, so both fits shrink it.
  InsertRow(1, "m", PictureBytes("PNG", QSize(4000, 1000)));
  OpenQuery();
  const QString saved = TTestEnv::Home() + "/picture.jpg";
  const QByteArray jpeg = PictureBytes("JPEG", QSize(30, 60));
  const QString loaded = WriteFile("picture-in.jpg", jpeg);
  Boxes.FileAnswers = {saved, loaded};
  Boxes.Answers = {TMsgResult::OK, TMsgResult::Save};
  OnTab("blob", "Image", [&](QWidget* w) {
    w->resize(800, 600);
    auto* image = In<QLabel>(w, "DBImage");
    const QSize panel = In<QScrollArea>(w, "Panel1")->viewport()->size();
    EXPECT_EQ(image->size(), QSize(4000, 1000)) << "its own size first";
    QTest::mouseClick(In<QToolButton>(w, "btnFitWidth"), Qt::LeftButton);
    // For example, a viewport 780 wide gives 780 x 195.
    EXPECT_EQ(image->size(), QSize(panel.width(), qRound(panel.width() / 4.0)));
    QTest::mouseClick(In<QToolButton>(w, "btnFitHeight"), Qt::LeftButton);
    // Fitting the height keeps 4:1 but never grows past the picture's own 4000 x 1000.
    EXPECT_EQ(image->size(), QSize(qMin(4000, panel.height() * 4), qMin(1000, panel.height())));
    QTest::mouseClick(In<QToolButton>(w, "btnNormalSize"), Qt::LeftButton);
    EXPECT_EQ(image->size(), QSize(4000, 1000));
    Click(w, "tbSave");
    Click(w, "tbOpen");
    EXPECT_EQ(Viewer<TAlterImageDBViewForm>(w)->Picture().size(), QSize(30, 60))
        << "the loaded picture shows through the binding";
  });
  // The file has the stored picture's size, not that of the JPEG loaded after it.
  EXPECT_EQ(QImage(saved).size(), QSize(4000, 1000));
  EXPECT_EQ(Boxes.Texts().value(0), "File " + saved + " saved.");
  ASSERT_EQ(Boxes.FileRequests.size(), 2);
  for (const TFileRequest& r : Boxes.FileRequests) {
    EXPECT_TRUE(r.Filter.startsWith("All pictures (")) << r.Filter.toStdString();
    EXPECT_TRUE(r.Filter.contains("*.png") && r.Filter.contains("*.jpg")) << r.Filter.toStdString();
  }
  EXPECT_EQ(StoredBlob(1), jpeg);

  // A read-only field: Load does nothing to the value.
  OpenQuery();
  Boxes.FileAnswers = {loaded};
  OnTab(
      "blob", "Image",
      [&](QWidget* w) {
        EXPECT_FALSE(In<QToolButton>(w, "tbOpen")->isEnabled());
        Viewer<TAlterImageDBViewForm>(w)->LoadValueFromFile();
        // Still in browse state: the direct load started no edit.
        EXPECT_EQ(Query->State(), dsBrowse);
      },
      true);
}

TEST(HtmlPage, PutsHtmlInFrontUnlessItStartsSo) {
  // Leading blanks are dropped only when lowercase <html> follows; <HTML> and a DOCTYPE get the
  // prefix.
  const std::pair<QString, QString> cases[] = {
      {"<html><b>x</b></html>", "<html><b>x</b></html>"},
      {"  \r\n<html>x", "<html>x"},
      {"<HTML>x</HTML>", "<html><HTML>x</HTML>"},
      {"<!DOCTYPE html><html>x", "<html><!DOCTYPE html><html>x"},
      {"plain", "<html>plain"},
  };
  for (const auto& [text, page] : cases)
    EXPECT_EQ(THtmlDBViewForm::HtmlPage(text), page) << text.toStdString();
}

// Pages from the database reach nothing outside: no file, no address.
TEST_F(ViewersTest, HtmlLoadsNoResources) {
  Connect();
  const QString secret = WriteFile("secret.png", PictureBytes("PNG"));
  InsertRow(1,
            "<p>Hello</p><img src=\"file://" + secret +
                "\"><img src=\"http://127.0.0.1:9/x.png\"><link rel=stylesheet href=\"s.css\">",
            "b");
  OpenQuery();
  OnTab("memo", "Html", [&](QWidget* w) {
    auto* browser = In<TSafeTextBrowser>(w, "WebBrowser");
    EXPECT_TRUE(browser->toPlainText().contains("Hello"));
    // Painting makes the browser ask for the images; at least the file and the address load must
    // be refused.
    browser->viewport()->repaint();
    EXPECT_GE(browser->RefusedLoads(), 2);
    EXPECT_FALSE(browser->openLinks());
  });
}

TEST_F(ViewersTest, JsonIsShownReadOnly) {
  Connect();
  InsertRow(1, QString::fromUtf8("{\"name\": \"Grüße\"}"), "b");
  OpenQuery();
  OnTab("memo", "JSON", [&](QWidget* w) {
    auto* editor = In<QsciScintilla>(w, "edtFileContent");
    EXPECT_EQ(editor->text(), QString::fromUtf8("{\"name\": \"Grüße\"}"));
    // Typing into the JSON view must change neither its text nor the query's state.
    QTest::keyClicks(editor, "typed");
    EXPECT_EQ(editor->text(), QString::fromUtf8("{\"name\": \"Grüße\"}"));
    EXPECT_TRUE(editor->isReadOnly());
  });
  EXPECT_EQ(Query->State(), dsBrowse);
}

// The document is read from memory: no copy of it appears on disk.
TEST_F(ViewersTest, PdfShowsFromMemory) {
  Connect();
  InsertRow(1, "m", PdfBytes());
  InsertRow(2, "m", "not a pdf");
  OpenQuery();
  // The folder where a temp.pdf would appear if the document went to disk.
  const QString drumlett = GetAppDataFolder() + "/drumlett";
  // Open With's tests may have left one behind in the same home.
  QFile::remove(drumlett + "/temp.pdf");
  const QString loaded = WriteFile("in.pdf", PdfBytes());
  Boxes.FileAnswers = {loaded};
  Boxes.Answers = {TMsgResult::Save};
  OnTab("blob", "PDF", [&](QWidget* w) {
    TPdfDBViewForm* pdf = Viewer<TPdfDBViewForm>(w);
    // Waits for the document, which loads after the tab shows.
    QTRY_COMPARE(pdf->Document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(pdf->Document()->pageCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(drumlett + "/temp.pdf"));
    // Moves to record 2, whose value is not a PDF.
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    ClickTab(w, "PDF");
    EXPECT_EQ(pdf->Document()->pageCount(), 0) << "a value that is not a PDF shows nothing";
    // Loads the file into record 2; the Save answer stores it when the window closes.
    Click(w, "tbOpen");
    QTRY_COMPARE(pdf->Document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(pdf->Document()->pageCount(), 1) << "the loaded file shows at once";
  });
  EXPECT_EQ(Boxes.FileRequests.value(0).Filter, "Pdf file (*.pdf);;All (*.*)");
  EXPECT_EQ(StoredBlob(2), ReadFile(loaded));
}

// The tabs without a file format of their own save and load the value's
// bytes, each offering its own file types.
TEST_F(ViewersTest, EveryTabSavesAndLoadsTheValue) {
  Connect();
  InsertRow(1, "<r>x</r>", "b");
  OpenQuery();
  struct TCase {
    QString Tab, Filter;
  } cases[] = {
      {"Rich", "Rich text file (*.rtf);;Txet file (*.txt);;All (*.*)"},
      {"Xml", "Xml file (*.xml)"},
      {"Html", "Html file (*.htm *.html);;Text file (*.txt);;All (*.*)"},
      {"JSON", "Json file (*.js *.json);;Text file (*.txt);;All (*.*)"},
      {"Hex", "All (*.*)"},
      {"Open With", "All (*.*)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tab.toStdString());
    // Each tab has its own file names, so no case reads another's file.
    const QString saved = TTestEnv::Home() + "/saved-" + c.Tab;
    const QByteArray content = "<r>" + c.Tab.toUtf8() + "</r>";
    const QString loaded = WriteFile("load-" + c.Tab, content);
    Boxes.FileRequests.clear();
    Boxes.FileAnswers = {saved, loaded};
    Boxes.Answers = {TMsgResult::OK, TMsgResult::Save};
    // Read through psql, so the expected file content is what the server stores.
    const QByteArray before = Stored(QStringLiteral("select memo from %1.t").arg(Schema)).toUtf8();
    OnTab("memo", c.Tab, [&](QWidget* w) {
      Click(w, "tbSave");
      Click(w, "tbOpen");
    });
    EXPECT_EQ(ReadFile(saved), before);
    ASSERT_EQ(Boxes.FileRequests.size(), 2);
    EXPECT_EQ(Boxes.FileRequests[0].Filter, c.Filter);
    EXPECT_EQ(Boxes.FileRequests[1].Filter, c.Filter);
    EXPECT_EQ(Stored(QStringLiteral("select memo from %1.t").arg(Schema)), content);
    // Reopens the query so the next case starts from the newly stored value.
    OpenQuery();
  }
}
