// The table of running CAD instances: a CAD registers its application object
// under its ProgID, and the CAD link connects to whatever is registered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/Automation.h"

namespace shado::automation {

class RunningObjectTable {
 public:
  using Cookie = std::uint64_t;

  // Registers `app` under `progId` and returns the cookie to revoke it with.
  // The table does not keep the application alive: an entry whose object
  // has gone counts as revoked.
  Cookie Register(const std::string& progId, const std::shared_ptr<IGcadApplication>& app);
  // Removes the entry; an unknown cookie is ignored.
  void Revoke(Cookie cookie);
  // The first live object registered under `progId`, or null.
  std::shared_ptr<IGcadApplication> GetActiveObject(const std::string& progId) const;

 private:
  struct Entry {
    Cookie cookie;
    std::string progId;
    std::weak_ptr<IGcadApplication> app;
  };
  std::vector<Entry> entries_;
  Cookie next_ = 1;
};

// Connects to the CAD registered under kGcadProgId. Throws GcadError when no
// CAD runs.
std::shared_ptr<IGcadApplication> ConnectCad(const RunningObjectTable& table);

// Registration that revokes itself when it goes out of scope (for hosts).
class RunningObjectRegistration {
 public:
  RunningObjectRegistration(RunningObjectTable& table, const std::string& progId,
                            const std::shared_ptr<IGcadApplication>& app)
      : table_(&table), cookie_(table.Register(progId, app)) {}
  ~RunningObjectRegistration() { table_->Revoke(cookie_); }
  RunningObjectRegistration(const RunningObjectRegistration&) = delete;
  RunningObjectRegistration& operator=(const RunningObjectRegistration&) = delete;

 private:
  RunningObjectTable* table_;
  RunningObjectTable::Cookie cookie_;
};

}  // namespace shado::automation
