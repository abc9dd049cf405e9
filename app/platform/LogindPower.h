#pragma once
// Shutting down, suspending and hibernating through systemd-logind over D-Bus
// (org.freedesktop.login1.Manager: CanPowerOff / PowerOff, CanSuspend / Suspend,
// CanHibernate / Hibernate), with sd-bus. Each call opens its own connection, so
// an object may be used from any thread.
#include <cstdint>
#include <string>

namespace tonecast::platform {

enum class PowerAction { kPowerOff, kSuspend, kHibernate };

struct PowerResult {
  bool ok = false;
  // What logind answered to a Can... question ("yes", "challenge", "no", "na"),
  // or the D-Bus error name of a failed call.
  std::string answer;
  // A Windows-style code for the error message: 0 on success, 0x522 (privilege not
  // held) when logind refuses, else the errno of the failed bus call.
  uint32_t error_code = 0;
};

class PowerManager {
 public:
  virtual ~PowerManager() = default;
  // May this user do it now? "yes" and "challenge" (logind will ask) count as yes.
  virtual PowerResult CanDo(PowerAction action) = 0;
  // Does it without asking interactively.
  virtual PowerResult Do(PowerAction action) = 0;
};

class LogindPowerManager : public PowerManager {
 public:
  // Empty address: the system bus. Otherwise a D-Bus address ("unix:path=...").
  explicit LogindPowerManager(std::string bus_address = {});
  PowerResult CanDo(PowerAction action) override;
  PowerResult Do(PowerAction action) override;

 private:
  std::string bus_address_;
};

inline constexpr uint32_t kPrivilegeNotHeld = 0x522;

}  // namespace tonecast::platform
