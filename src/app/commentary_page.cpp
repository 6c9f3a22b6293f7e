#include "app/commentary_page.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "app/dialog_service.h"
#include "core/commentary_formula.h"
#include "core/figures.h"

namespace {

// Above this many characters in one line the memo neither wraps nor shapes
// the text: laying out a wrapped line of a million characters takes a
// minute, an unwrapped one a fraction of a second.
constexpr qsizetype kLongLine = 10000;

bool HasLongLine(const QString& text) {
  qsizetype start = 0;
  for (qsizetype end; (end = text.indexOf(QLatin1Char('\n'), start)) >= 0; start = end + 1)
    if (end - start > kLongLine) return true;
  return text.size() - start > kLongLine;
}

}  // namespace

CommentaryPage::CommentaryPage(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, QPlainTextEdit& memo)
    : window_(window), world_(world), dialogs_(dialogs), memo_(memo) {}

std::optional<std::string> CommentaryPage::FileName() const {
  if (!corvanta::NamesAFile(world_.CurrentFile)) return std::nullopt;
  return corvanta::CommentaryName(world_.CurrentFile);
}

bool CommentaryPage::Load() {
  loadedFormula_.reset();
  loadedIntegrator_ = {};
  const auto name = FileName();
  if (!name) return false;
  std::optional<corvanta::CommentaryFile> file;
  try {
    file = corvanta::LoadCommentary(*name);
  } catch (const corvanta::IoError& e) {
    refused_ = e;
    throw;
  }
  if (!file) return false;  // no commentary: the memo keeps its text
  refused_.reset();
  read_ = std::move(*file);
  loadedFormula_ = corvanta::CommentaryFormula(read_.Text);
  loadedIntegrator_ = corvanta::CommentaryIntegrator(read_.Text);
  ShowText(read_.Text);
  changed_ = 0;  // the memo shows the file as it is
  return true;
}

void CommentaryPage::FollowNamedFile() {
  if (changed_ != 0) {
    Leave();
    return;
  }
  if (!Load()) ShowEmptyPage();
}

void CommentaryPage::ShowPageOfCurrentFile() {
  ShowEmptyPage();
  Load();
}

void CommentaryPage::ShowEmptyPage() {
  read_ = corvanta::CommentaryFile{};
  refused_.reset();
  ShowText({});
  changed_ = 0;  // an empty page for a file without commentary is no change
}

void CommentaryPage::ShowText(const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const bool plain = HasLongLine(text);
  memo_.setLineWrapMode(plain ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  QFont font = memo_.font();
  font.setStyleStrategy(plain ? QFont::PreferNoShaping : QFont::PreferDefault);
  memo_.setFont(font);
  memo_.setPlainText(text);
}

std::string CommentaryPage::MemoText() const {
  // The raw text keeps what the plain one changes (a no-break space, a line
  // separator); the blocks are the lines.
  QString text = memo_.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text.toUtf8().toStdString();
}

void CommentaryPage::Save() {
  const auto name = FileName();
  if (!name) return;
  if (refused_ && refused_->FileName() == *name) throw *refused_;  // left as it is
  corvanta::SaveCommentary(*name, read_, MemoText());
}

void CommentaryPage::Leave() {
  if (changed_ == 0) return;
  if (!FileName()) return;  // nowhere to save it yet: kept until there is
  changed_ = 0;
  if (dialogs_.AskYesNo(window_, QStringLiteral("The text was changed. Save now?"))) Save();
}
