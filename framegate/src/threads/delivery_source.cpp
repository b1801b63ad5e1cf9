#include "delivery_source.h"

#include <glib.h>

#include <atomic>
#include <new>
#include <thread>

namespace framegate {
namespace {

// What the source keeps after GLib's own header. The wake-up counter is
// written by the processing thread; the rest belongs to the context's thread.
struct State {
  std::atomic<unsigned> posted{0};
  gint64 intervalUs;
  gint64 nextTickUs;
  std::thread::id owner;
  std::function<void()> pass;
};

struct Source {
  GSource base;  // first, as GLib requires
  State state;
};

State& stateOf(GSource* source) { return reinterpret_cast<Source*>(source)->state; }

bool due(GSource* source) {
  State& s = stateOf(source);
  return s.posted.load(std::memory_order_acquire) > 0 || g_source_get_time(source) >= s.nextTickUs;
}

gboolean prepare(GSource* source, gint* timeout) {
  if (due(source)) {
    *timeout = 0;
    return TRUE;
  }
  const gint64 waitUs = stateOf(source).nextTickUs - g_source_get_time(source);
  *timeout = static_cast<gint>((waitUs + 999) / 1000);
  return FALSE;
}

gboolean check(GSource* source) { return due(source) ? TRUE : FALSE; }

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  State& s = stateOf(source);
  s.posted.store(0, std::memory_order_release);
  s.nextTickUs = g_source_get_time(source) + s.intervalUs;
  // A context iterated by another thread delivers nothing: hookers run on the
  // thread that started the engine, as a window's messages would.
  if (std::this_thread::get_id() == s.owner) s.pass();
  return G_SOURCE_CONTINUE;
}

void finalize(GSource* source) { stateOf(source).~State(); }

GSourceFuncs kFuncs = {prepare, check, dispatch, finalize, nullptr, nullptr};

}  // namespace

struct DeliverySource::Glib {
  GMainContext* context = nullptr;
  GSource* source = nullptr;
};

DeliverySource::DeliverySource(std::chrono::milliseconds interval, std::function<void()> pass)
    : glib_(std::make_unique<Glib>()) {
  glib_->context = g_main_context_ref_thread_default();
  glib_->source = g_source_new(&kFuncs, sizeof(Source));
  const gint64 intervalUs = std::chrono::microseconds(interval).count();
  new (&reinterpret_cast<Source*>(glib_->source)->state)
      State{{0}, intervalUs, g_get_monotonic_time() + intervalUs, std::this_thread::get_id(), std::move(pass)};
  g_source_set_name(glib_->source, "framegate delivery");
  g_source_attach(glib_->source, glib_->context);
}

DeliverySource::~DeliverySource() {
  g_source_destroy(glib_->source);
  g_source_unref(glib_->source);
  g_main_context_unref(glib_->context);
}

void DeliverySource::post() {
  if (stateOf(glib_->source).posted.fetch_add(1, std::memory_order_acq_rel) == 0) g_main_context_wakeup(glib_->context);
}

}  // namespace framegate
