/*
 * Drives HandleEndOfRun against a private dbus-daemon on which FakeLogind owns the
 * org.freedesktop.login1 name, so LogindPowerManager speaks real D-Bus without touching the
 * machine's power. FakeLogind answers the three Can* queries with a settable string and records
 * every call. ScriptedFrontEnd takes the place of the countdown, sound and program close, and
 * RecordingPrompt collects what the user would be told. The fixture builds logind before power
 * because the manager is given the daemon's address. Further tests cover an unreachable bus, the
 * Countdown arithmetic, and OpenFolder launching an opener without waiting for it.
 */
#include "app/conversion/AfterConversion.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/platform/ChildProcess.h"

namespace tonecast::conversion {
namespace {

// A private message bus (dbus-daemon) with a stand-in for logind on it.
class FakeLogind {
 public:
  // Every failed step returns early and leaves ready_ false, which SetUp turns into a failed test
  // rather than a hang.
  FakeLogind() {
    platform::StartedChild child;
    if (platform::StartChild({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, {},
                             child) != 0) {
      return;
    }
    daemon_pid_ = child.pid;
    std::string line;
    char buffer[256];
    // --print-address=1 makes the daemon write its address to its standard output. Reads gather
    // text until the first newline, each waiting at most 10 seconds; a timeout or end of stream
    // gives up.
    while (line.find('\n') == std::string::npos) {
      pollfd waiting{child.stdout_read.Get(), POLLIN, 0};
      if (poll(&waiting, 1, 10000) <= 0) return;
      const ssize_t count = read(child.stdout_read.Get(), buffer, sizeof buffer);
      if (count <= 0) return;
      line.append(buffer, static_cast<std::size_t>(count));
    }
    address_ = line.substr(0, line.find('\n'));
    // Keeping the daemon's output pipes open means its later writes never meet a pipe with no
    // reader.
    daemon_stdout_ = std::move(child.stdout_read);
    daemon_stderr_ = std::move(child.stderr_read);

    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return;
    bus_ = bus;
    // Acting as a bus client makes sd_bus_start do the Hello handshake that the name request
    // needs. Owning the well-known name is what lets a LogindPowerManager built from this address
    // reach this object.
    if (sd_bus_set_address(bus_, address_.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 kVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
      return;
    }
    ready_ = true;
    // The server thread starts last, so it never sees a half-configured bus.
    server_ = std::thread([this] { Serve(); });
  }

  // Order matters: the thread is stopped and joined before the bus it uses is freed, and the
  // daemon is ended and reaped last. Serve notices stop_ within its 20 ms wait.
  ~FakeLogind() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (daemon_pid_ > 0) {
      platform::SignalProcessGroup(daemon_pid_, SIGTERM);
      platform::WaitUntilEndedWithoutReaping(daemon_pid_);
      platform::ReapExitCode(daemon_pid_);
    }
  }

  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }

  // Sets the string every later Can* query returns; it is "yes" until changed.
  void SetAnswer(std::string answer) {
    std::lock_guard lock(lock_);
    answer_ = std::move(answer);
  }
  // From now on every action gets an access-denied error, though it is still recorded.
  void RefuseActions() {
    std::lock_guard lock(lock_);
    refuse_ = true;
  }
  // Returns a copy, so the caller can read it while the server thread keeps appending.
  std::vector<std::string> Calls() const {
    std::lock_guard lock(lock_);
    return calls_;
  }

 private:
  // Shared by the three Can* methods. It records the method name and answers with the current
  // answer, which is copied under the lock so the reply is sent without holding it.
  static int OnQuestion(sd_bus_message* message, void* user_data, sd_bus_error*) {
    auto* self = static_cast<FakeLogind*>(user_data);
    std::string answer;
    {
      std::lock_guard lock(self->lock_);
      self->calls_.push_back(sd_bus_message_get_member(message));
      answer = self->answer_;
    }
    return sd_bus_reply_method_return(message, "s", answer.c_str());
  }
  // Records the action name, with " interactive" appended when the caller's boolean is true, so
  // tests can check the flag. A message without a boolean is rejected with -EINVAL.
  static int OnAction(sd_bus_message* message, void* user_data, sd_bus_error* error) {
    auto* self = static_cast<FakeLogind*>(user_data);
    int interactive = 1;
    if (sd_bus_message_read(message, "b", &interactive) < 0) return -EINVAL;
    std::lock_guard lock(self->lock_);
    self->calls_.push_back(std::string(sd_bus_message_get_member(message)) + (interactive ? " interactive" : ""));
    if (self->refuse_) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "not for you");
    return sd_bus_reply_method_return(message, "");
  }

  // Drains every pending message before waiting. The wait is 20,000 microseconds, so stop_ is
  // checked at least every 20 ms.
  void Serve() {
    while (!stop_) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      sd_bus_wait(bus_, 20'000);
    }
  }

  // Query methods take nothing and return a string; action methods take the interactive boolean
  // and return nothing. UNPRIVILEGED lets any caller on the private bus use them.
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("CanPowerOff", "", "s", OnQuestion, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CanSuspend", "", "s", OnQuestion, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CanHibernate", "", "s", OnQuestion, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("PowerOff", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Suspend", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Hibernate", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};

  pid_t daemon_pid_ = -1;
  platform::OwnedFd daemon_stdout_;
  platform::OwnedFd daemon_stderr_;
  std::string address_;
  sd_bus* bus_ = nullptr;  // used by the server thread only once it runs
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread server_;
  mutable std::mutex lock_;  // guards the three below
  std::string answer_ = "yes";
  bool refuse_ = false;
  std::vector<std::string> calls_;
};

// Answers every yes/no question with no and keeps the text of every shown message. Captioned
// messages also add their caption, so messages holds all texts in order.
class RecordingPrompt : public config::UserPrompt {
 public:
  bool AskYesNo(std::string_view, config::MessageKind) override { return false; }
  void ShowMessage(std::string_view text, config::MessageKind) override { messages.emplace_back(text); }
  void ShowCaptionedMessage(std::string_view caption, std::string_view text, config::MessageKind kind) override {
    captions.emplace_back(caption);
    ShowMessage(text, kind);
  }
  std::vector<std::string> messages;
  std::vector<std::string> captions;  // of the messages shown under a caption of their own
};

// Records what HandleEndOfRun asks of the user interface. confirm decides how each countdown ends,
// and first_display keeps the starting display of the latest countdown shown.
class ScriptedFrontEnd : public EndOfRunFrontEnd {
 public:
  std::string PlaySoundAsync(const std::string& path) override {
    sounds.push_back(path);
    return sound_problem;
  }
  bool RunCountdown(const CountdownTexts& texts, Countdown& countdown) override {
    shown.push_back(texts);
    first_display = countdown.Display();
    return confirm;
  }
  void CloseProgram() override { ++closes; }

  bool confirm = true;
  std::string sound_problem;  // what PlaySoundAsync answers
  std::vector<std::string> sounds;
  std::vector<CountdownTexts> shown;
  std::string first_display;
  int closes = 0;
};

class AfterConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(logind.Ready()) << "no private dbus-daemon with a fake logind"; }

  // Action numbers as these tests use them: 0 power off, 1 suspend, 2 hibernate, 3 close the
  // program, 4 nothing. The sound path is fixed so that played sounds can be compared.
  EndOfRunOutcome Handle(int action, bool play_sound = false) {
    EndOfRunSettings settings;
    settings.action = action;
    settings.play_sound = play_sound;
    settings.sound_path = "/sounds/hint1.wav";
    return HandleEndOfRun(settings, front_end, power, prompt, BuiltinTextLookup());
  }

  // Declared before power because members are built in declaration order and power needs the
  // daemon's address.
  FakeLogind logind;
  platform::LogindPowerManager power{logind.Address()};
  RecordingPrompt prompt;
  ScriptedFrontEnd front_end;
};

TEST_F(AfterConversionTest, ConfirmedCountdownAsksLogindAndActsWithoutInteraction) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {0, {"CanPowerOff", "PowerOff"}}, {1, {"CanSuspend", "Suspend"}}, {2, {"CanHibernate", "Hibernate"}}};
  for (const auto& [action, calls] : cases) {
    // A fresh daemon per case keeps each Calls list to that case alone. The query always precedes
    // the action, and the missing " interactive" suffix shows the action is asked for without
    // interaction.
    FakeLogind fresh;
    ASSERT_TRUE(fresh.Ready());
    platform::LogindPowerManager fresh_power(fresh.Address());
    EndOfRunSettings settings;
    settings.action = action;
    EXPECT_EQ(HandleEndOfRun(settings, front_end, fresh_power, prompt, BuiltinTextLookup()),
              EndOfRunOutcome::kActionDone);
    EXPECT_EQ(fresh.Calls(), calls) << action;
  }
  // The shared front end saw all three countdowns, and the last one started at 30 seconds.
  EXPECT_TRUE(prompt.messages.empty());
  ASSERT_EQ(front_end.shown.size(), 3u);
  EXPECT_EQ(front_end.shown[0].caption, "Shut down");
  EXPECT_EQ(front_end.shown[0].label, "Time before shutdown:");
  EXPECT_EQ(front_end.shown[1].heading, "This system will be standby. ");
  EXPECT_EQ(front_end.shown[2].caption, "Hibernate");
  EXPECT_EQ(front_end.first_display, "00:00:30");
}

TEST_F(AfterConversionTest, CancelNothingAndKillMeNeverTouchThePower) {
  front_end.confirm = false;
  // A cancelled countdown leaves the query on record but no action, so the query is made before
  // the countdown.
  EXPECT_EQ(Handle(0), EndOfRunOutcome::kCancelled);
  EXPECT_EQ(logind.Calls(), std::vector<std::string>{"CanPowerOff"});

  front_end.confirm = true;
  // Action 4 only plays the sound and shows no countdown.
  EXPECT_EQ(Handle(4, true), EndOfRunOutcome::kNothing);
  EXPECT_EQ(front_end.sounds, std::vector<std::string>{"/sounds/hint1.wav"});
  EXPECT_EQ(front_end.shown.size(), 1u);  // only the cancelled one

  // Closing the program counts as done and shows a countdown, but asks nothing of logind.
  EXPECT_EQ(Handle(3), EndOfRunOutcome::kActionDone);
  EXPECT_EQ(front_end.closes, 1);
  EXPECT_EQ(front_end.shown.back().heading, "The program will be exit. ");
  EXPECT_EQ(logind.Calls().size(), 1u);

  EXPECT_EQ(Handle(7), EndOfRunOutcome::kUnknownAction);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"abnormal completed action"});
}

TEST_F(AfterConversionTest, RefusalsAreReportedAndTheActionIsStillAttempted) {
  // A "no" answer is told to the user under an Error caption, yet the action is still requested
  // and succeeds.
  logind.SetAnswer("no");
  EXPECT_EQ(Handle(0), EndOfRunOutcome::kActionDone);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"The operation failed with error 0x00000522."});
  EXPECT_EQ(prompt.captions, std::vector<std::string>{"Error"});
  EXPECT_EQ(logind.Calls(), (std::vector<std::string>{"CanPowerOff", "PowerOff"}));

  prompt.messages.clear();
  logind.SetAnswer("challenge");
  logind.RefuseActions();
  // With actions refused the outcome becomes failed, and still only a single message is shown.
  EXPECT_EQ(Handle(1), EndOfRunOutcome::kActionFailed);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"The operation failed with error 0x00000522."});
}

// A sound that cannot be played is said wherever the program goes on afterwards,
// never in front of a countdown or an action that went ahead.
TEST_F(AfterConversionTest, ASilentSoundIsSaidUnlessTheActionWentAhead) {
  front_end.sound_problem = "No audio output is available.";
  const std::string said = "The notification sound “/sounds/hint1.wav” was not played.\nNo audio output is available.";
  EXPECT_EQ(Handle(4, true), EndOfRunOutcome::kNothing);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{said});

  prompt.messages.clear();
  front_end.confirm = false;
  EXPECT_EQ(Handle(3, true), EndOfRunOutcome::kCancelled);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{said});

  prompt.messages.clear();
  front_end.confirm = true;
  EXPECT_EQ(Handle(3, true), EndOfRunOutcome::kActionDone);
  EXPECT_TRUE(prompt.messages.empty());

  front_end.sound_problem.clear();
  EXPECT_EQ(Handle(4, true), EndOfRunOutcome::kNothing);
  EXPECT_TRUE(prompt.messages.empty());
  // Every call with play_sound asked for the sound, whether or not it could be played.
  EXPECT_EQ(front_end.sounds.size(), 4u);
}

TEST(AfterConversionWithoutBus, AnUnreachableBusIsAnErrorNotASilentSuccess) {
  // The address names a socket that does not exist, so connecting fails and both calls must report
  // it, the query with a nonzero code.
  platform::LogindPowerManager power("unix:path=/nonexistent/tonecast-bus");
  const platform::PowerResult can = power.CanDo(platform::PowerAction::kPowerOff);
  EXPECT_FALSE(can.ok);
  EXPECT_NE(can.error_code, 0u);
  EXPECT_FALSE(power.Do(platform::PowerAction::kPowerOff).ok);
}

TEST(CountdownTest, RunsOutAfterThirtySecondsOfTicks) {
  Countdown countdown;
  EXPECT_EQ(countdown.Display(), "00:00:30");
  // Counts every call, including the one that returns true: 300 ticks from 30 seconds makes each
  // tick a tenth of a second.
  int ticks = 1;
  while (!countdown.Tick()) ++ticks;
  EXPECT_EQ(ticks, 300);
  EXPECT_EQ(countdown.Display(), "00:00:00");
  EXPECT_TRUE(countdown.Tick());  // stays at its end
  // The argument is in tenths: 299 is 29.9 s, shown as 29, and 37250 is 3725 s, shown as 1 h 2 min
  // 5 s.
  EXPECT_EQ(CountdownDisplay(299), "00:00:29");
  EXPECT_EQ(CountdownDisplay(36000 + 600 * 2 + 50), "01:02:05");
}

TEST(OpenFolderTest, ReportsAFolderTheOpenerCannotOpen) {
  RecordingPrompt prompt;
  // Both a missing folder and an opener that cannot start fail, each with a message of the same
  // form.
  EXPECT_TRUE(OpenFolder("/tmp", prompt, BuiltinTextLookup(), {"true"}));
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_FALSE(OpenFolder("/no such folder", prompt, BuiltinTextLookup(), {"true"}));
  EXPECT_FALSE(OpenFolder("/tmp", prompt, BuiltinTextLookup(), {"/no/such/opener"}));
  EXPECT_EQ(prompt.messages, (std::vector<std::string>{"Can't open folder \"/no such folder\"",
                                                        "Can't open folder \"/tmp\""}));
}

// The opener runs on while the call returns: here it blocks on a pipe that only this
// test feeds after OpenFolder has come back. A call that waited would never return.
TEST(OpenFolderTest, DoesNotWaitForTheOpener) {
  // The process id keeps runs that happen at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tonecast-open-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path gate = folder / "gate";
  const std::filesystem::path done = folder / "done";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  RecordingPrompt prompt;
  // Through sh -c, "opener" fills $0, so the folder that OpenFolder appends arrives as $1 and cat
  // waits on the FIFO inside it.
  EXPECT_TRUE(OpenFolder(folder, prompt, BuiltinTextLookup(),
                         {"sh", "-c", "cat \"$1/gate\" > \"$1/done\"", "opener"}));
  EXPECT_TRUE(prompt.messages.empty());
  {
    std::ofstream release(gate);  // opens once the opener reads: it is still running
    release << "go\n";
  }
  std::error_code error;
  // The three bytes of "go\n" show the opener finished. Polling waits up to 5 s, and the
  // error_code overload keeps a file that does not exist yet from throwing.
  for (int i = 0; i < 500 && std::filesystem::file_size(done, error) != 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(std::filesystem::file_size(done, error), 3u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tonecast::conversion
