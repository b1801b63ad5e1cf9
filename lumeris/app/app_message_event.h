// The application messages (app_messages.h) as posted Qt events: type
// QEvent::User + the message number, carrying its wParam. Posting never runs
// a handler at once; Qt drops the events of a receiver that is destroyed.
#pragma once

#include "app_messages.h"

#include <QEvent>

#include <cstdint>

class QObject;

namespace lumeris {

class AppMessageEvent final : public QEvent {
  public:
    AppMessageEvent(unsigned Message, std::intptr_t Param)
        : QEvent(static_cast<QEvent::Type>(QEvent::User + Message)), Msg(Message), WParam(Param) {}
    const unsigned Msg;
    const std::intptr_t WParam;
};

// Posts Msg with WParam to Receiver.
void PostAppMessage(QObject *Receiver, unsigned Msg, std::intptr_t WParam);

} // namespace lumeris
