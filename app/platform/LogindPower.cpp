/*
 * Asks systemd-logind over D-Bus whether a power action is allowed, and performs it. Each call
 * opens a fresh connection through OpenBus, either to the system bus or to the given address. It
 * then calls the Manager method named by QuestionMethod or ActionMethod and turns any failure into
 * a PowerResult through Failure. BusPointer, MessagePointer and BusError release the connection,
 * the reply and the error on every return path.
 */
#include "app/platform/LogindPower.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <memory>

namespace tonecast::platform {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kObject = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

// sd_bus_flush_close_unref sends any queued outgoing messages before closing and dropping the
// reference.
struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPointer = std::unique_ptr<sd_bus, BusCloser>;

struct MessageReleaser {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePointer = std::unique_ptr<sd_bus_message, MessageReleaser>;

// Frees an sd_bus_error whatever path leaves the scope.
struct BusError {
  sd_bus_error error{nullptr, nullptr, 0};  // SD_BUS_ERROR_NULL, without a C compound literal
  ~BusError() { sd_bus_error_free(&error); }
};

const char* ActionMethod(PowerAction action) {
  switch (action) {
    case PowerAction::kPowerOff: return "PowerOff";
    case PowerAction::kSuspend: return "Suspend";
    case PowerAction::kHibernate: return "Hibernate";
  }
  // Reached only for a value outside the enum.
  return "PowerOff";
}

const char* QuestionMethod(PowerAction action) {
  switch (action) {
    case PowerAction::kPowerOff: return "CanPowerOff";
    case PowerAction::kSuspend: return "CanSuspend";
    case PowerAction::kHibernate: return "CanHibernate";
  }
  return "CanPowerOff";
}

PowerResult Failure(int negative_errno, const sd_bus_error& error) {
  PowerResult result;
  result.ok = false;
  // The answer is the D-Bus error name when one was set, and empty otherwise, for example when the
  // bus could not be opened.
  result.answer = sd_bus_error_is_set(&error) ? error.name : "";
  // logind's own refusals name the missing authorisation.
  if (sd_bus_error_has_name(&error, SD_BUS_ERROR_ACCESS_DENIED) ||
      sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")) {
    result.error_code = kPrivilegeNotHeld;
  } else {
    // sd-bus returns negative errno values: r = -13 gives error_code 13.
    result.error_code = static_cast<uint32_t>(negative_errno < 0 ? -negative_errno : negative_errno);
  }
  return result;
}

int OpenBus(const std::string& address, BusPointer& bus) {
  sd_bus* raw = nullptr;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_system(&raw);
  } else {
    r = sd_bus_new(&raw);
    if (r >= 0) r = sd_bus_set_address(raw, address.c_str());
    // Marked as a bus client, sd_bus_start performs the bus handshake instead of treating the
    // address as a direct peer.
    if (r >= 0) r = sd_bus_set_bus_client(raw, 1);
    if (r >= 0) r = sd_bus_start(raw);
  }
  // The handle is taken over even on failure, so a partly set up connection is still released; raw
  // may be null.
  bus.reset(raw);
  return r;
}

}  // namespace

LogindPowerManager::LogindPowerManager(std::string bus_address) : bus_address_(std::move(bus_address)) {}

PowerResult LogindPowerManager::CanDo(PowerAction action) {
  BusPointer bus;
  BusError error;
  int r = OpenBus(bus_address_, bus);
  if (r < 0) return Failure(r, error.error);
  sd_bus_message* raw_reply = nullptr;
  r = sd_bus_call_method(bus.get(), kService, kObject, kInterface, QuestionMethod(action), &error.error,
                         &raw_reply, "");
  MessagePointer reply(raw_reply);
  if (r < 0) return Failure(r, error.error);
  const char* answer = nullptr;
  r = sd_bus_message_read(reply.get(), "s", &answer);
  // A reply without a string still yields a nonzero error_code, through -EBADMSG.
  if (r < 0 || answer == nullptr) return Failure(r < 0 ? r : -EBADMSG, error.error);
  PowerResult result;
  result.answer = answer;
  // "challenge" gives ok with error_code 0; "no" or "na" give not ok with kPrivilegeNotHeld, and
  // the answer is kept either way.
  result.ok = result.answer == "yes" || result.answer == "challenge";
  result.error_code = result.ok ? 0 : kPrivilegeNotHeld;
  return result;
}

PowerResult LogindPowerManager::Do(PowerAction action) {
  BusPointer bus;
  BusError error;
  int r = OpenBus(bus_address_, bus);
  if (r < 0) return Failure(r, error.error);
  sd_bus_message* raw_reply = nullptr;
  // Not interactive: the run ended unattended, nobody is there to authenticate.
  r = sd_bus_call_method(bus.get(), kService, kObject, kInterface, ActionMethod(action), &error.error, &raw_reply,
                         "b", 0);
  MessagePointer reply(raw_reply);
  if (r < 0) return Failure(r, error.error);
  PowerResult result;
  // Success leaves answer empty and error_code 0.
  result.ok = true;
  return result;
}

}  // namespace tonecast::platform
