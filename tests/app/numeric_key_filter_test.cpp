// The numeric fields' key filter: which typed characters reach the field,
// and that editing keys and the clipboard still work.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/numeric_key_filter.h"

namespace {

TEST(NumericKeyFilter, LetsOnlyNumberCharactersBeTyped) {
  QLineEdit edit;
  edit.installEventFilter(new NumericKeyFilter(&edit));
  struct Case {
    const char* Typed;
    const char* Shown;
  };
  const Case cases[] = {
      {"0123456789", "0123456789"}, {"-1,5", "-1,5"}, {"a+b 1", "1"}, {"12;34", "1234"},
      // An exponent: "e" or "E" once, after a digit, then a sign if wanted.
      {"1e-16", "1e-16"},  {"2.5E+3", "2.5E+3"}, {"1E5", "1E5"},   {"-e1", "-1"},
      {"1.e5", "1.5"},     {"1ee2E3", "1e23"},   {"1+2e+3", "12e+3"}, {"3e++-1", "3e+-1"},
  };
  for (const Case& c : cases) {
    edit.clear();
    QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Shown)) << c.Typed;
  }
  for (char16_t ok : {u'0', u'9', u',', u'-', u'.', char16_t{8}}) EXPECT_TRUE(NumericKeyFilter::Passes(QChar(ok)));
  for (char16_t no : {u'e', u'E', u'+', u' ', u'/', u':', u'\u00e9'}) EXPECT_FALSE(NumericKeyFilter::Passes(QChar(no)));
}

// Where the cursor is and what is selected decide about an exponent letter.
TEST(NumericKeyFilter, TheExponentGoesAfterADigitAndOnlyOnce) {
  QLineEdit edit;
  edit.installEventFilter(new NumericKeyFilter(&edit));
  struct Case {
    const char* Text;
    int From, To;  // the cursor, or the selection typed over
    const char* Typed;
    const char* Shown;
  };
  const Case cases[] = {
      {"125", 2, 2, "e", "12e5"},     {"125", 0, 0, "e", "125"},   // not before the first digit
      {"1e5", 1, 1, "E", "1e5"},      {"1e5", 1, 2, "E", "1E5"},   // over the one there
      {"12e5", 1, 1, "e", "12e5"},    {"1.5", 2, 2, "e", "1.5"},   // after a separator
      {"1e5", 2, 2, "+", "1e+5"},     {"15", 1, 1, "+", "15"},
  };
  for (const Case& c : cases) {
    edit.setText(QString::fromLatin1(c.Text));
    edit.setSelection(c.From, c.To - c.From);
    if (c.From == c.To) edit.setCursorPosition(c.From);
    QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Shown)) << c.Text << " " << c.From << ".." << c.To;
  }
}

// A letter typed with Alt held would be inserted by the field: it is typing.
TEST(NumericKeyFilter, AltDoesNotSmuggleLettersIn) {
  QLineEdit edit;
  edit.installEventFilter(new NumericKeyFilter(&edit));
  edit.setText(QStringLiteral("12"));
  QTest::keyClick(&edit, Qt::Key_H, Qt::AltModifier);
  QTest::keyClick(&edit, Qt::Key_5, Qt::AltModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("125"));
}

TEST(NumericKeyFilter, EditingAndClipboardKeysStillWork) {
  QLineEdit edit;
  edit.installEventFilter(new NumericKeyFilter(&edit));
  edit.setText(QStringLiteral("12345"));
  edit.setCursorPosition(5);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClick(&edit, Qt::Key_Left);
  QTest::keyClicks(&edit, QStringLiteral("7"));
  EXPECT_EQ(edit.text(), QStringLiteral("2374"));
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QString());
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("2374"));
}

TEST(NumericKeyFilter, AHookDecidesPerCharacter) {
  QLineEdit edit;
  QString seen;
  edit.installEventFilter(new NumericKeyFilter(&edit, [&](QChar& c) {
    seen += c;
    if (c == QLatin1Char('5')) c = QChar(27);
  }));
  QTest::keyClicks(&edit, QStringLiteral("456x"));
  EXPECT_EQ(seen, QStringLiteral("456x"));
  EXPECT_EQ(edit.text(), QStringLiteral("46x"));
}

}  // namespace
