/*
 * Modes a logon dialog can be put in; the logon procedure uses single logon.
 */
#pragma once

#include <cstdint>

enum TFormUseMode : std::uint8_t {
  fumConfig = 0,
  fumSingleLogon = 1,
  fumMultiLogon = 2,
  fumSwitchLogon = 3
};
