/*
 * Maps a control's designer name to a key filter and applies it to one typed character. The result
 * tells the caller the key to pass on (0 drops it), the control to focus next and whether Edit26's
 * own Enter action must run. TForm1's key handlers call FilterKey and act on that result.
 */
#include "app/form/KeyFilters.h"

#include <utility>

namespace shado::form {
namespace {

bool IsDigit(char32_t k) { return k >= U'0' && k <= U'9'; }

// Focus order of the sun inputs on Enter.
const char* NextAfterEnter(std::string_view control) {
  // Enter in Edit4, or in a control missing from this table, gives no focus target.
  static const std::pair<std::string_view, const char*> order[] = {
      {"Edit3", "Edit5"}, {"Edit5", "Edit23"}, {"Edit23", "Edit12"}, {"Edit12", "Edit2"},
      {"Edit2", "Edit7"}, {"Edit7", "Edit11"}, {"Edit11", "Edit4"}};
  for (const auto& [from, to] : order)
    if (from == control) return to;
  return nullptr;
}

}  // namespace

TKeyFilter KeyFilterOf(std::string_view c) {
  if (c == "Edit3" || c == "Edit5" || c == "Edit23") return TKeyFilter::WholeDegrees;
  if (c == "Edit12") return TKeyFilter::North;
  if (c == "Edit2" || c == "Edit7" || c == "Edit11" || c == "Edit4") return TKeyFilter::Time;
  // Both the instance name and the class name select the form filter.
  if (c == "Form1" || c == "TForm1") return TKeyFilter::Form;
  if (c == "Edit6") return TKeyFilter::PointHeight;
  if (c == "Edit15" || c == "Edit21" || c == "Edit13" || c == "Edit24" || c == "Edit25") return TKeyFilter::WholeNumber;
  if (c == "Edit19" || c == "Edit18" || c == "Edit20" || c == "Edit22") return TKeyFilter::Decimal;
  if (c == "Edit17") return TKeyFilter::SignedDecimal;
  if (c == "Edit26") return TKeyFilter::GridHeight;
  return TKeyFilter::None;
}

TKeyResult FilterKey(std::string_view control, char32_t key) { return FilterKey(KeyFilterOf(control), control, key); }

TKeyResult FilterKey(TKeyFilter filter, std::string_view control, char32_t key) {
  const bool digit = IsDigit(key);
  const bool bs = key == kKeyBackspace;
  const bool enter = key == kKeyEnter;
  const bool dot = key == U'.';
  const bool minus = key == U'-';
  TKeyResult r;
  switch (filter) {
    case TKeyFilter::None:
      r.Key = key;
      return r;
    case TKeyFilter::WholeDegrees:
    case TKeyFilter::North:
    case TKeyFilter::Time: {
      // Enter in these groups is dropped (Key stays 0) after naming the next control.
      if (enter) {
        r.Focus = NextAfterEnter(control);
        return r;
      }
      // E.g. '.' passes in Edit12 and Edit2 but not in Edit3; '-' passes only in Edit12.
      const bool ok = digit || bs || (filter != TKeyFilter::WholeDegrees && dot) || (filter == TKeyFilter::North && minus);
      if (ok) r.Key = key;
      return r;
    }
    case TKeyFilter::Form:
      if (digit || dot || enter || bs) r.Key = key;
      return r;
    case TKeyFilter::PointHeight:
      if (digit || dot || bs) r.Key = key;
      return r;
    case TKeyFilter::WholeNumber:
    case TKeyFilter::Decimal:
    case TKeyFilter::SignedDecimal:
      // Enter is dropped here without moving the focus.
      if (enter) return r;
      if (digit || bs || (filter != TKeyFilter::WholeNumber && dot) || (filter == TKeyFilter::SignedDecimal && minus))
        r.Key = key;
      return r;
    case TKeyFilter::GridHeight:
      if (enter) {
        r.EnterAction = true;
        // Besides the Enter action, the focus moves to Edit10.
        r.Focus = "Edit10";
        return r;
      }
      if (digit || dot || minus || bs) r.Key = key;
      return r;
  }
  // Reached only for a value outside the enum, which drops the key.
  return r;
}

}  // namespace shado::form
