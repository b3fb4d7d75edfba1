/*
 * Asks a compositor what it offers over a short-lived connection of its own, and tests an existing
 * connection for a fatal error.
 */
#include "platform/wayland/probe.h"

#include <wayland-client.h>

#include <cstring>

namespace tw::wayland {
namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) static_cast<Probe*>(data)->seat = true;
}

// Must exist though it does nothing: libwayland aborts on an event whose handler is null.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

}  // namespace

Probe ProbeCompositor() {
  Probe p;
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) return p;
  p.reachable = true;
  wl_registry* r = wl_display_get_registry(d);
  if (r != nullptr) {
    wl_registry_add_listener(r, &kListener, &p);
    // OnGlobal runs inside this call, so p.seat is settled only after it.
    if (wl_display_roundtrip(d) < 0) p.reachable = false;
    wl_registry_destroy(r);
  }
  wl_display_disconnect(d);
  return p;
}

bool ConnectionLost(void* display) {
  return display != nullptr && wl_display_get_error(static_cast<wl_display*>(display)) != 0;
}

}  // namespace tw::wayland
