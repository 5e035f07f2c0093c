#pragma once
// A tray host for the desktop tests: the StatusNotifierWatcher on the session bus
// (DBUS_SESSION_BUS_ADDRESS, a private bus), serving on a thread of its own. It takes the items
// that register, reads an item's menu over com.canonical.dbusmenu and activates its entries, as
// a desktop's tray does when the user picks one.
#include <memory>
#include <string>
#include <vector>

class TrayWatcher {
 public:
  TrayWatcher();
  ~TrayWatcher();
  TrayWatcher(const TrayWatcher&) = delete;
  TrayWatcher& operator=(const TrayWatcher&) = delete;

  // Whether the watcher's name is its own on the bus.
  bool Owned() const;
  // The items registered so far, as "bus name" + "object path".
  std::vector<std::string> Items() const;

  struct Entry {
    int id;
    std::string label;
  };
  // The top level of the item's menu; empty when it has none or does not answer.
  std::vector<Entry> Menu(const std::string& item) const;
  // Clicks the entry; false when the item does not take the event.
  bool Activate(const std::string& item, int id) const;
  // A string property of the item (Title, Status, IconName); empty when missing.
  std::string Property(const std::string& item, const char* name) const;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};
