#pragma once
// A DialogService for tests: answers come from queues the test fills, and
// every message shown is recorded.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>

#include "app/dialog_service.h"

class ScriptedDialogs : public DialogService {
 public:
  // Answers for the next file dialogs; nullopt means "cancelled". An empty
  // queue answers "cancelled".
  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  std::deque<bool> YesNoAnswers;  // empty queue answers No
  std::deque<std::optional<std::int64_t>> CountAnswers;  // empty queue answers "cancelled"
  QStringList CountQuestions;
  std::deque<std::optional<QString>> TextAnswers;  // empty queue answers "cancelled"
  QStringList TextQuestions;
  QString LastTextOffered;
  std::int64_t LastCountOffered = 0;
  // An empty queue takes the item offered.
  std::deque<std::optional<int>> ChoiceAnswers;
  QStringList ChoiceQuestions;

  QStringList Informations;
  QStringList Errors;
  QStringList Questions;
  int OpenCalls = 0;
  int SaveCalls = 0;
  FileDialogSetup LastSetup;  // of the last file dialog

  std::optional<QString> AskOpenFileName(QWidget*, const FileDialogSetup& setup) override {
    ++OpenCalls;
    LastSetup = setup;
    return Pop(OpenAnswers);
  }
  std::optional<QString> AskSaveFileName(QWidget*, const FileDialogSetup& setup) override {
    ++SaveCalls;
    LastSetup = setup;
    return Pop(SaveAnswers);
  }
  void ShowInformation(QWidget*, const QString& text) override { Informations << text; }
  void ShowError(QWidget*, const QString& text) override { Errors << text; }
  bool AskYesNo(QWidget*, const QString& text) override {
    Questions << text;
    if (YesNoAnswers.empty()) return false;
    const bool answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return answer;
  }
  std::optional<std::int64_t> AskCount(QWidget*, const QString& text, std::int64_t initial,
                                       std::int64_t) override {
    CountQuestions << text;
    LastCountOffered = initial;
    if (CountAnswers.empty()) return std::nullopt;
    const auto answer = CountAnswers.front();
    CountAnswers.pop_front();
    return answer;
  }
  std::optional<QString> AskText(QWidget*, const QString& text, const QString& initial) override {
    TextQuestions << text;
    LastTextOffered = initial;
    return Pop(TextAnswers);
  }

  std::optional<int> AskChoice(QWidget*, const QString& text, const QStringList&, int initial) override {
    ChoiceQuestions << text;
    if (ChoiceAnswers.empty()) return initial;
    const auto answer = ChoiceAnswers.front();
    ChoiceAnswers.pop_front();
    return answer;
  }

 private:
  static std::optional<QString> Pop(std::deque<std::optional<QString>>& queue) {
    if (queue.empty() || !queue.front().has_value()) {
      if (!queue.empty()) queue.pop_front();
      return std::nullopt;
    }
    const QString answer = *queue.front();
    queue.pop_front();
    return answer;
  }
};
