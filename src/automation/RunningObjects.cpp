/*
 * Keeps registered CAD application objects as weak references in registration order. A lookup
 * returns the first one still alive, and ConnectCad turns an empty lookup into a GcadError.
 */
#include "automation/RunningObjects.h"

#include <algorithm>

namespace shado::automation {

RunningObjectTable::Cookie RunningObjectTable::Register(const std::string& progId,
                                                        const std::shared_ptr<IGcadApplication>& app) {
  // Cookies count up from 1 and are never reused, so revoking an old cookie cannot remove a later
  // entry.
  const Cookie cookie = next_++;
  entries_.push_back({cookie, progId, app});
  return cookie;
}

void RunningObjectTable::Revoke(Cookie cookie) {
  std::erase_if(entries_, [cookie](const Entry& e) { return e.cookie == cookie; });
}

std::shared_ptr<IGcadApplication> RunningObjectTable::GetActiveObject(const std::string& progId) const {
  for (const Entry& e : entries_) {
    if (e.progId != progId) continue;
    if (auto app = e.app.lock()) return app;
  }
  return nullptr;
}

std::shared_ptr<IGcadApplication> ConnectCad(const RunningObjectTable& table) {
  auto app = table.GetActiveObject(kGcadProgId);
  if (!app) throw GcadError(std::string("CAD が起動していません (") + kGcadProgId + ")");
  return app;
}

}  // namespace shado::automation
