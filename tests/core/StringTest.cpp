/*
 * Checks the string helpers against tables of input text and expected results: trimming, integer
 * parsing with a fallback default, boolean parsing and formatting, and TStringList name=value
 * access and line splitting. Each loop adds the text to the failure message so a broken case is
 * named.
 */
#include <gtest/gtest.h>
#include <limits>

#include "UStringList.h"
#include "UStringUtils.h"

TEST(Strings, TrimRemovesBlanksAndControlCharactersOnly) {
  EXPECT_EQ(Trim(QString(" \t\r\n a b \x01 ")), "a b");
  // A no-break space is not a blank here.
  EXPECT_EQ(Trim(QString::fromUtf8("\xC2\xA0x\xC2\xA0")), QString::fromUtf8("\xC2\xA0x\xC2\xA0"));
  EXPECT_EQ(TrimLeft(" x "), "x ");
  EXPECT_EQ(TrimRight(" x "), " x");
}

TEST(Strings, IntegerTexts) {
  // Both $ and 0x/0X read hex, a leading space or sign is allowed, and trailing text fails. A
  // value past 32 bits is kept only as a bit pattern, so 0xFFFFFFFF gives -1 while 99999999999
  // falls back to 99.
  struct {
    const char* text;
    int expected;
  } cases[] = {{"42", 42},          {" -7", -7}, {"$1F", 31}, {"0x10", 16}, {"0XfF", 255},
               {"0xFFFFFFFF", -1},  {"", 99},    {"12a", 99}, {"7 ", 99},   {"+5", 5},
               {"99999999999", 99}, {"$", 99},   {"0x", 99}};
  for (auto& c : cases)
    EXPECT_EQ(StrToIntDef(c.text, 99), c.expected) << "text: '" << c.text << "'";
  // The full signed 64-bit range parses in decimal, and one past the maximum gives the default. A
  // 16-digit hex pattern wraps to -1, and a 17-digit one overflows to the default.
  struct {
    const char* text;
    qint64 expected;
  } wide[] = {{"9223372036854775807", Q_INT64_C(9223372036854775807)},
              {"-9223372036854775808", std::numeric_limits<qint64>::min()},
              {"9223372036854775808", 99},
              {"$FFFFFFFF", Q_INT64_C(4294967295)},
              {"0xFFFFFFFFFFFFFFFF", -1},
              {"-0x10", -16},
              {"$10000000000000000", 99}};
  for (auto& c : wide)
    EXPECT_EQ(StrToInt64Def(c.text, 99), c.expected) << "text: '" << c.text << "'";
}

TEST(Strings, BooleanTexts) {
  // Any nonzero number counts as true, as 2 shows. Empty text and words other than true or false
  // give the default.
  struct {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {{"-1", false, true},   {"0", true, false},     {"1", false, true},
               {"True", false, true}, {"false", true, false}, {"", true, true},
               {"", false, false},    {"yes", false, false},  {"2", false, true}};
  for (auto& c : cases)
    EXPECT_EQ(StrToBoolDef(c.text, c.def), c.expected) << "text: '" << c.text << "'";
  // Task-file switches also take yes/no; anything else is refused.
  struct {
    const char* text;
    bool ok;
    bool expected;
  } switches[] = {{"1", true, true},     {"0", true, false},    {"-1", true, true},
                  {"0x1", true, true},   {"TRUE", true, true},  {"false", true, false},
                  {"Yes", true, true},   {"nO", true, false},   {"y", false, false},
                  {"on", false, false},  {"1.0", false, false}, {"", false, false},
                  {"yes!", false, false}};
  for (auto& c : switches) {
    // The value starts opposite to the expected one, so a call that reports success without
    // writing it is caught.
    bool value = !c.expected;
    EXPECT_EQ(TryStrToSwitch(c.text, value), c.ok) << "text: '" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.expected) << "text: '" << c.text << "'";
    }
  }
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
}

TEST(StringList, NameValueAccessIgnoresLetterCase) {
  TStringList l;
  l.SetValue("Port", "5432");
  l.SetValue("Host", "a=b");
  EXPECT_EQ(l.Value("port"), "5432");
  EXPECT_EQ(l.Value("HOST"), "a=b") << "only the first '=' separates";
  // An existing name in other letter case is overwritten in place and takes the new spelling, so
  // the count stays 2.
  l.SetValue("PORT", "1");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], "PORT=1");
  l.SetValue("port", "");
  EXPECT_EQ(l.Count(), 1) << "an empty value removes the entry";
  EXPECT_EQ(l.Value("missing"), "");
}

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  TStringList l;
  // CR LF, lone LF and lone CR each end a line, and a final break adds no empty line. Text writes
  // every break as CR LF.
  l.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
  l.SetText("x\r\n\r\ny");
  EXPECT_EQ(l.Count(), 3);
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
}
