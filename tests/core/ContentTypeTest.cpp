#include <QMimeDatabase>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UContentType.h"
#include "UMimeMagic.h"

namespace {

QByteArray Repeat(const QByteArray& part, qsizetype size) {
  QByteArray b;
  while (b.size() < size)
    b += part;
  return b.left(size);
}

} // namespace

TEST(ContentType, NamesCommonDocumentsFromTheirFirstBytes) {
  const struct {
    QByteArray head;
    const char* name;
    const char* suffix;
    const char* comment;
  } cases[] = {
      {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png", "png", "PNG image"},
      {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), "image/jpeg", "jpg", "JPEG image"},
      {"GIF89a\x10\0\x10\0", "image/gif", "gif", "GIF image"},
      {"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj", "application/pdf", "pdf", "PDF document"},
      {"{\\rtf1\\ansi\\deff0 hello}", "application/rtf", "rtf", "RTF document"},
      {"<?xml version=\"1.0\"?>\n<catalog/>", "application/xml", "xml", "XML document"},
      {"<!DOCTYPE html>\n<html><body>x</body></html>", "text/html", "html", "HTML document"},
      {"{\n  \"name\": \"demo\",\n  \"n\": [1, 2.5e3, true, null]\n}\n", "application/json", "json",
       "JSON document"},
      {"[{\"a\": \"\\u00e9\\\"\"}, {}]", "application/json", "json", "JSON document"},
      {"Meeting notes\r\n- one\r\n- two\r\n", "text/plain", "txt", "Plain text document"},
      // Text that only starts like JSON stays text.
      {"{ not json at all }", "text/plain", "txt", "Plain text document"},
      {"[1, 2] and more", "text/plain", "txt", "Plain text document"},
      {"123", "text/plain", "txt", "Plain text document"},
      {QByteArray("\0\x01\x02\x03\xfe\xff\x10", 7), TContentType::Unknown, "", "Binary data"},
      {"", TContentType::Unknown, "", "Binary data"},
  };
  for (const auto& c : cases) {
    const TContentType t = TContentType::Detect(c.head);
    EXPECT_EQ(t.Name, c.name) << c.head.left(40).toStdString();
    EXPECT_EQ(t.Suffix, c.suffix) << c.head.left(40).toStdString();
    EXPECT_EQ(t.Comment, c.comment) << c.head.left(40).toStdString();
    EXPECT_EQ(t.IsUnknown(), t.Name == TContentType::Unknown);
  }
}

TEST(ContentType, LooksAtTheHeadOnly) {
  // Past the head nothing counts: a JSON text cut anywhere is still JSON,
  // and a long text is typed by its first 4 KiB.
  QByteArray json = "{\"items\": [";
  while (json.size() < 9000)
    json += "\"abc\\\"def\", 12.5, true, ";
  json += "1]}";
  EXPECT_EQ(TContentType::Detect(json.left(4096), true).Name, "application/json");
  EXPECT_EQ(TContentType::Detect(json).Name, "application/json");
  EXPECT_EQ(TContentType::Detect(json.left(5000)).Name, "application/json");
  // Whole, a cut text is no JSON; the same text as the head of a longer
  // value is.
  EXPECT_EQ(TContentType::Detect("{\"a\": tr").Name, "text/plain");
  EXPECT_EQ(TContentType::Detect("{\"a\": tr", true).Name, "application/json");
  EXPECT_EQ(TContentType::Detect("[\"unfinished \\", true).Name, "application/json");
  EXPECT_EQ(TContentType::Detect("{\"a\" 1", true).Name, "text/plain");
  // A control character past the head does not make the text binary.
  EXPECT_EQ(TContentType::Detect(Repeat("plain words ", 4096) + '\x01').Name, "text/plain");

  EXPECT_EQ(TContentType::Describe("%PDF-1.7\n", 1258291), "PDF document, 1.2 MiB");
  EXPECT_EQ(TContentType::Describe("", 0), "Binary data, 0 bytes");
  EXPECT_TRUE(TContentType::Detect("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
                  .Inherits("application/xml"));
  EXPECT_FALSE(TContentType::Detect("%PDF-1.7\n").Inherits("application/xml"));
}

// Our matcher must name every head as the MIME database does: for one head
// per rule of the system's database, at both ends of its range, and for
// random bytes, texts and heads cut short.
TEST(ContentType, AgreesWithTheMimeDatabase) {
  const TMimeMagic* magic = TMimeMagic::System();
  ASSERT_NE(magic, nullptr) << "the system's MIME database is one cache in /usr/share/mime";
  std::vector<QByteArray> heads = magic->Examples();
  ASSERT_GT(heads.size(), 500u);
  QRandomGenerator random(32);
  for (int i = 0; i < 200; ++i) {
    QByteArray b(1 + random.bounded(4096), Qt::Uninitialized);
    for (char& c : b)
      c = char(random.bounded(256));
    heads.push_back(b);
    heads.push_back(b.left(1 + random.bounded(64)));
  }
  for (const QByteArray& text :
       {QByteArray("plain"), QByteArray("\xFE\xFF\0a", 4), QByteArray("a\tb\r\nc\x1b"),
        QByteArray("<html><body>"), QByteArray(" <?xml version='1.0'?><svg/>")})
    heads.push_back(text);
  // Every rule's head cut short, too.
  const size_t rules = heads.size();
  for (size_t i = 0; i < rules; i += 3)
    if (heads[i].size() > 2)
      heads.push_back(heads[i].left(heads[i].size() / 2));

  const QMimeDatabase db;
  int differences = 0;
  for (QByteArray head : heads) {
    // What we type by is the head, whatever the rule looks for further on.
    head.truncate(TContentType::HeadSize);
    const QString expected = db.mimeTypeForData(head).name();
    const TContentType t = TContentType::Detect(head);
    // JSON is our own addition to what the database knows.
    if (t.Name == QLatin1String("application/json") && expected == QLatin1String("text/plain"))
      continue;
    if (t.Name != expected && ++differences <= 10)
      ADD_FAILURE() << "head " << head.left(60).toHex().toStdString() << ": "
                    << expected.toStdString() << " by the database, " << t.Name.toStdString()
                    << " by ours";
  }
  EXPECT_EQ(differences, 0);
}
