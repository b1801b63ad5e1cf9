// Connects a control's signal to a handler of a form. A failure inside the
// handler is reported through the form's errorRaised signal instead of
// leaving through the event loop; the form shows it (or hands it on) once
// the current callback has returned.
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <type_traits>

namespace lumeris {

// Handlers that do not need the signal's arguments take none.
template <class Form, class Sender, class Signal, class Handler>
void BindGuarded(Form *To, Sender *From, Signal Event, Handler Method) {
    QObject::connect(From, Event, To, [To, Method](auto... Args) {
        try {
            if constexpr (std::is_invocable_v<Handler, Form *, decltype(Args)...>)
                (To->*Method)(Args...);
            else
                (To->*Method)();
        } catch (const std::exception &e) {
            emit To->errorRaised(QString::fromUtf8(e.what()));
        }
    });
}

} // namespace lumeris
