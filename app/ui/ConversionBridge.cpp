/*
 * Wraps the encoding scheduler in a QObject. The constructor builds EncodingThread with the
 * converter program, the output folder and a text lookup through the shared language manager. It
 * also hands the scheduler an Events object that turns the scheduler's callbacks into the bridge's
 * signals. The commands and queries pass straight through to the scheduler. Limits are read from
 * settings at construction and again on each call to ApplyLimitsFromSettings.
 */
#include "app/ui/ConversionBridge.h"

#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"
#include "app/conversion/EncodingThread.h"

namespace tonecast::ui {

// The scheduler's events as signals. Emitting from another thread to receivers on
// the GUI thread queues the call, so nothing here waits or touches a widget.
class ConversionBridge::Events : public conversion::ConversionEvents {
 public:
  explicit Events(ConversionBridge& bridge) : bridge_(bridge) {}
  void JobChanged(const conversion::Job&) override {
    // exchange sets the flag and returns its old value, so only the first job change since the
    // flag was last cleared emits. A burst of three changes gives one JobsChanged.
    if (!bridge_.jobs_changed_queued_.exchange(true)) emit bridge_.JobsChanged();
  }
  void RunEnded() override { emit bridge_.RunEnded(); }
  void FunctionTabsEnabled(bool enabled) override { emit bridge_.FunctionTabsEnabled(enabled); }
  void MessagePosted(const std::string& text, config::MessageKind kind) override {
    // The kind is sent as an int so the signal carries a plain type.
    emit bridge_.MessagePosted(QString::fromStdString(text), static_cast<int>(kind));
  }

 private:
  ConversionBridge& bridge_;
};

ConversionBridge::ConversionBridge(conversion::JobList& jobs, config::UserPrompt& prompt, Options options,
                                   QObject* parent)
    : QObject(parent), events_(std::make_unique<Events>(*this)) {
  conversion::EncodingOptions encoding;
  encoding.converter_program = options.converter_program;
  encoding.output_folder = std::move(options.output_folder);
  // Ids are resolved each time the scheduler asks, through the shared language manager.
  encoding.texts = [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); };
  scheduler_ = std::make_unique<conversion::EncodingThread>(jobs, prompt, *events_, std::move(encoding));
  ApplyLimitsFromSettings();
}

ConversionBridge::~ConversionBridge() {
  // The worker goes first: it may still be telling events_ something.
  scheduler_.reset();
}

void ConversionBridge::Start() { scheduler_->Start(); }

void ConversionBridge::ApplyLimitsFromSettings() {
  conversion::SchedulerLimits limits;
  limits.max_processes = config::ReadIntSetting("max_processes");
  limits.max_running_processes = config::ReadIntSetting("max_running_processes");
  scheduler_->SetLimits(limits);
}

void ConversionBridge::Encode() { scheduler_->Encode(); }
void ConversionBridge::EncodeSelected() { scheduler_->EncodeSelected(); }
void ConversionBridge::Pause() { scheduler_->Pause(); }
void ConversionBridge::PauseSelected() { scheduler_->PauseSelected(); }
void ConversionBridge::Stop() { scheduler_->Stop(); }
void ConversionBridge::StopSelected() { scheduler_->StopSelected(); }

ConversionButtons ConversionBridge::Buttons() {
  const conversion::ButtonStates states = scheduler_->Buttons();
  // The scheduler's three states are copied field by field in the order encode, pause, stop.
  return {states.encode, states.pause, states.stop};
}

int ConversionBridge::OverallProgress() { return scheduler_->OverallProgress(); }
int ConversionBridge::LiveCount() const { return scheduler_->LiveCount(); }
void ConversionBridge::ClearJobsStarted() { scheduler_->ClearJobsStarted(); }

}  // namespace tonecast::ui
