#pragma once

#include <functional>

class QWidget;

// Triggers something that opens a modal window; act runs on that window,
// which is closed afterwards when act left it open. A window that was
// already modal before the trigger does not count. False when none came.
bool WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& act);
