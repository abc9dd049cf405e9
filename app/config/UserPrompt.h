#pragma once
// How the core asks the user something or tells them something, without a GUI:
// the Qt shell answers with message boxes, the command line with its flags, and
// tests with a script. Texts arrive already resolved through the language layer;
// the caption is the program's title.
#include <span>
#include <string>
#include <string_view>

namespace tonecast::config {

enum class MessageKind { kPlain, kError, kQuestion, kWarning };

class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // A Yes/No question with No pre-selected; true only for Yes.
  virtual bool AskYesNo(std::string_view text, MessageKind kind) = 0;
  virtual void ShowMessage(std::string_view text, MessageKind kind) = 0;
  // A message under a caption of its own instead of the program's title. Front
  // ends that show no captions show the text alone.
  virtual void ShowCaptionedMessage(std::string_view /*caption*/, std::string_view text, MessageKind kind) {
    ShowMessage(text, kind);
  }
  // One of `items` chosen in a list under `caption`: its index. Cancel, or no
  // choice made, takes the first (0). Front ends without a list answer 0.
  virtual std::size_t ChooseOne(std::string_view /*caption*/, std::span<const std::string> /*items*/) { return 0; }
};

}  // namespace tonecast::config
