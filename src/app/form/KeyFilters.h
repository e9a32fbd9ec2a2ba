// Which keys the edits of the tool window accept. A rejected key is dropped without a sound; Enter is
// dropped by most edits after moving the focus on.
#pragma once

#include <string_view>

namespace shado::form {

inline constexpr char32_t kKeyBackspace = U'\b';
inline constexpr char32_t kKeyEnter = U'\r';

enum class TKeyFilter {
  None,           // any key
  WholeDegrees,   // Edit3, Edit5, Edit23: digits, Backspace
  North,          // Edit12: digits, ".", "-", Backspace
  Time,           // Edit2, Edit7, Edit11, Edit4: digits, ".", Backspace
  Form,           // the form itself: digits, ".", Enter, Backspace
  PointHeight,    // Edit6: digits, ".", Backspace
  WholeNumber,    // Edit15, Edit21, Edit13, Edit24, Edit25: digits, Enter, Backspace
  Decimal,        // Edit19, Edit18, Edit20, Edit22: digits, ".", Enter, Backspace
  SignedDecimal,  // Edit17: digits, ".", "-", Enter, Backspace
  GridHeight,     // Edit26: digits, ".", "-", Enter, Backspace
};

struct TKeyResult {
  char32_t Key = 0;              // the key to pass on to the edit; 0 when it is dropped
  const char* Focus = nullptr;   // designer name of the control that gets the focus (after Enter)
  bool EnterAction = false;      // the edit's own Enter action must run (Edit26)
};

TKeyFilter KeyFilterOf(std::string_view control);
// The filter of a control for one typed character (Enter is '\r', Backspace '\b').
TKeyResult FilterKey(std::string_view control, char32_t key);
TKeyResult FilterKey(TKeyFilter filter, std::string_view control, char32_t key);

}  // namespace shado::form
