/*
 * Queues a heap-allocated event with Qt, which takes ownership and deletes it after delivery.
 */
#include "app_message_event.h"

#include <QCoreApplication>

namespace lumeris {

void PostAppMessage(QObject *Receiver, unsigned Msg, std::intptr_t WParam) {
    QCoreApplication::postEvent(Receiver, new AppMessageEvent(Msg, WParam));
}

} // namespace lumeris
