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
      {"0123456789", "0123456789"}, {"-1,5", "-1,5"},   {"2.5e-3", "2.5-3"},
      {"1E5", "15"},                {"a+b 1", "1"},     {"12;34", "1234"},
  };
  for (const Case& c : cases) {
    edit.clear();
    QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Shown)) << c.Typed;
  }
  for (char16_t ok : {u'0', u'9', u',', u'-', u'.', char16_t{8}}) EXPECT_TRUE(NumericKeyFilter::Passes(QChar(ok)));
  for (char16_t no : {u'e', u'E', u'+', u' ', u'/', u':', u'\u00e9'}) EXPECT_FALSE(NumericKeyFilter::Passes(QChar(no)));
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
