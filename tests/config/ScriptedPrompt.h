#pragma once
// A UserPrompt that answers from a script and records what it was shown.
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config/UserPrompt.h"

namespace tonecast::testing {

class ScriptedPrompt : public config::UserPrompt {
 public:
  // Answers for the coming questions, in order; a question beyond them fails the test.
  std::deque<bool> answers;
  std::vector<std::string> questions;
  std::vector<std::string> messages;

  bool AskYesNo(std::string_view text, config::MessageKind) override {
    questions.emplace_back(text);
    if (answers.empty()) throw std::logic_error("unexpected question: " + std::string(text));
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowMessage(std::string_view text, config::MessageKind) override { messages.emplace_back(text); }
};

}  // namespace tonecast::testing
