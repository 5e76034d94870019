#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class QWidget;

// Runs a user command. An error it raises is logged and shown once instead
// of unwinding through the toolkit's event and signal dispatch, which is not
// built to carry exceptions; the window stays as it was. An expected failure
// (the program's own failure type) is a plain error box over parent; any
// other error is a fault and goes to the application's error report.
void GuardedCall(const std::function<void()>& command, QWidget* parent = nullptr);

namespace SvGuard {

template <class Handler, class Args, std::size_t... I>
constexpr bool TakesFirst(std::index_sequence<I...>) {
  return std::is_invocable_v<Handler&, std::tuple_element_t<I, Args>...>;
}

// Calls the handler with as many of the signal's first arguments as it
// takes, as the toolkit itself does.
template <std::size_t N, class Handler, class Args> void InvokeFirst(Handler& handler, Args& args) {
  if constexpr (TakesFirst<Handler, Args>(std::make_index_sequence<N>{})) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::invoke(handler, std::get<I>(args)...);
    }
    (std::make_index_sequence<N>{});
  } else {
    static_assert(N > 0, "the handler cannot take the signal's arguments");
    if constexpr (N > 0)
      InvokeFirst<N - 1>(handler, args);
  }
}

template <class Handler, class... Args> void Invoke(Handler& handler, Args&... args) {
  std::tuple<Args&...> all(args...);
  InvokeFirst<sizeof...(Args)>(handler, all);
}

} // namespace SvGuard

// Connects a handler to a signal so that whatever it throws goes to the
// application's handler (GuardedCall). Every form connects its event
// handlers through this, so no handler error ever runs through the signal
// code. The handler is a callable, or a member function of receiver.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       Handler handler) {
  return QObject::connect(sender, signal, context,
                          [handler = std::move(handler)](auto&&... args) mutable -> void {
                            GuardedCall([&] { SvGuard::Invoke(handler, args...); });
                          });
}

template <class Sender, class Signal, class Receiver, class Result, class... Params>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       Result (Receiver::*method)(Params...)) {
  return ConnectGuarded(
      sender, signal, receiver,
      [ receiver, method ](auto&&... args)
          -> void requires std::is_invocable_v<decltype(method), Receiver*, decltype(args)...> {
        std::invoke(method, receiver, std::forward<decltype(args)>(args)...);
      });
}
