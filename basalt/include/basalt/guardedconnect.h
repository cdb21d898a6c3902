#pragma once

#include "basalt/errors.h"

#include <QObject>

#include <functional>
#include <type_traits>

namespace tavro {

// Connects signal of sender to handler, run through guarded(): an exception the handler throws
// reaches the error display instead of Qt's event loop. handler is a member function of receiver
// taking no arguments, or any callable without arguments; the signal's arguments are dropped.
// The connection ends with receiver.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        guarded([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver);
            else
                std::invoke(handler);
        });
    });
}

} // namespace tavro
