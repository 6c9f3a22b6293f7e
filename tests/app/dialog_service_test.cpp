// What the message boxes show: long names shortened in the middle, and file
// names between the windows and the core.
#include <gtest/gtest.h>

#include <QString>

#include "app/dialog_service.h"
#include "app/file_names.h"

namespace {

TEST(MessageBoxText, LongNamesAreShortenedInTheMiddle) {
  const QString head = QStringLiteral("/home/") + QString(200, u'a');
  const QString tail = QString(200, u'b') + QStringLiteral("/ring.zel");
  const QString shown = ShortenedForBox(QStringLiteral("File not found: ") + head + tail);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("File not found: /home/aaa"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("bbb/ring.zel"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_LE(shown.size(), 16 + 100);
  // A million characters are shortened alike.
  EXPECT_LE(ShortenedForBox(QString(1000000, u'x')).size(), 100);

  // Texts of readable words stay as they are, blanks and line breaks too.
  for (const QString& text : {QStringLiteral("The text was changed. Save now?"),
                              QStringLiteral("Access denied: /home/u/zelons/ring of twelve.zel"),
                              QStringLiteral("a\n\n  b"), QString(100, u'c'), QString()})
    EXPECT_EQ(ShortenedForBox(text), text);

  // No character is cut in two.
  QString wide;
  for (int i = 0; i < 120; ++i) wide += QString::fromUcs4(U"\U0001F600", 1);
  const QString cut = ShortenedForBox(wide);
  EXPECT_LT(cut.size(), wide.size());
  for (qsizetype i = 0; i < cut.size(); ++i) {
    if (cut.at(i).isHighSurrogate()) {
      EXPECT_TRUE(i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()) << i;
    }
    if (cut.at(i).isLowSurrogate()) {
      EXPECT_TRUE(i > 0 && cut.at(i - 1).isHighSurrogate()) << i;
    }
  }
}

TEST(FileNames, EveryNameComesBackAsItsBytes) {
  for (const std::string& name : {std::string("/home/u/ring.zel"), std::string("/d/caf\xC3\xA9.zel"),
                                  std::string("/d/bad\xFF.zel"), std::string("\xE9t\xE9\x80"),
                                  std::string("/d/cut\xE2\x82"), std::string()}) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(LocalFileName(ShownFileName(name)), name);
  }
  // Valid UTF-8 is shown as its text.
  EXPECT_EQ(ShownFileName("/d/caf\xC3\xA9"), QStringLiteral("/d/caf\u00E9"));
  EXPECT_EQ(LocalFileName(QStringLiteral("/d/caf\u00E9")), "/d/caf\xC3\xA9");
}

}  // namespace
