// The window library's entry points (panel_window.h in the engine). The
// window is one per process, lives on the Qt application's thread and is
// reached from other threads only through queued calls.
#include <QApplication>
#include <QPointer>
#include <QThread>

#include "factory_form.h"
#include "panel_window_entry.h"

namespace {

using framegate::panel::TFactoryForm;

QPointer<TFactoryForm>& window() {
  static QPointer<TFactoryForm> form;
  return form;
}

bool onApplicationThread() {
  const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  return application != nullptr && QThread::currentThread() == application->thread();
}

// Runs `work` on the application's thread: at once when called there, else
// queued. Nothing once the application is gone.
template <class Work>
void onApplication(Work work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  if (QThread::currentThread() == application->thread())
    work();
  else
    QMetaObject::invokeMethod(application, work, Qt::QueuedConnection);
}

}  // namespace

extern "C" {

FRAMEGATE_PANEL_ENTRY int framegate_panel_usable(void) { return onApplicationThread() ? 1 : 0; }

FRAMEGATE_PANEL_ENTRY void framegate_panel_show(framegate::panel::PanelBackend* backend) {
  if (!onApplicationThread() || backend == nullptr) return;
  if (!window()) {
    // A top-level window: deleted on the engine stop or when the application quits.
    window() = new TFactoryForm(*backend);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window(), &QObject::deleteLater);
  }
  window()->FormShow();
}

FRAMEGATE_PANEL_ENTRY void framegate_panel_hide(void) {
  onApplication([] {
    if (window()) window()->hideUnlessBusy();
  });
}

FRAMEGATE_PANEL_ENTRY void framegate_panel_close(void) {
  onApplication([] {
    if (TFactoryForm* form = window().data()) {
      window().clear();
      form->closeForGood();
    }
  });
}

}  // extern "C"
