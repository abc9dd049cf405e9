// The end of a conversion run on the GUI thread: the core decides what happens
// (sound, countdown, power action); the window shows the countdown, plays the
// sound and closes itself when asked.

#include "app/config/LanguageManager.h"
#include "app/conversion/AfterConversion.h"
#include "app/platform/LogindPower.h"
#include "app/ui/ConversionBridge.h"
#include "app/ui/CountdownDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/UiText.h"
#include "player/avplay.h"

namespace tonecast::ui {
namespace {

class WindowEndOfRun : public conversion::EndOfRunFrontEnd {
 public:
  explicit WindowEndOfRun(MainWindow& window) : window_(window) {}

  std::string PlaySoundAsync(const std::string& path) override {
    // Through the player library, on an output of its own beside the preview.
    if (avp_play_sound(path.c_str()) != 0) return {};
    return FromQt(Text(PlayerErrorTextId(avp_last_error())));
  }
  bool RunCountdown(const conversion::CountdownTexts& texts, conversion::Countdown& countdown) override {
    CountdownDialog dialog(texts, countdown, &window_);
    return dialog.exec() == QDialog::Accepted;
  }
  void CloseProgram() override {
    QMetaObject::invokeMethod(&window_, [window = &window_] { window->close(); }, Qt::QueuedConnection);
  }

 private:
  MainWindow& window_;
};

}  // namespace

void MainWindow::OnRunEnded() {
  conversion_->ClearJobsStarted();
  RefreshTick();
  WindowEndOfRun front_end(*this);
  platform::LogindPowerManager power;
  conversion::HandleEndOfRun(conversion::ReadEndOfRunSettings(), front_end, power, *prompt_,
                             [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); });
}

}  // namespace tonecast::ui
