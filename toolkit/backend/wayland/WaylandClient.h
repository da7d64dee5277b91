// The Wayland client library, reached through the copy SDL has already loaded,
// so that nothing links it directly. The names below turn the library's
// functions and interfaces into pointers, which the protocol's inline requests
// then call through. The headers then define those pointers (a function
// declaration becomes a variable), so exactly one file, Wayland.cpp, includes
// this one; it fills them in. Built only where the client library's headers
// are (toolkit/CMakeLists.txt).
#pragma once

// Every function and interface used here or by the inline requests below.
#define KORVEL_WL_FUNCTIONS(X)         \
  X(wl_display_connect)                \
  X(wl_display_disconnect)             \
  X(wl_display_get_error)              \
  X(wl_display_roundtrip)              \
  X(wl_display_flush)                  \
  X(wl_display_roundtrip_queue)        \
  X(wl_display_dispatch_queue_pending) \
  X(wl_display_prepare_read_queue)     \
  X(wl_display_read_events)            \
  X(wl_display_cancel_read)            \
  X(wl_display_get_fd)                 \
  X(wl_display_create_queue)           \
  X(wl_event_queue_destroy)            \
  X(wl_proxy_marshal_flags)            \
  X(wl_proxy_add_listener)             \
  X(wl_proxy_destroy)                  \
  X(wl_proxy_get_version)              \
  X(wl_proxy_get_user_data)            \
  X(wl_proxy_set_user_data)            \
  X(wl_proxy_set_queue)                \
  X(wl_proxy_create_wrapper)           \
  X(wl_proxy_wrapper_destroy)
#define KORVEL_WL_INTERFACES(X) \
  X(wl_registry_interface)      \
  X(wl_shm_interface)           \
  X(wl_shm_pool_interface)      \
  X(wl_buffer_interface)        \
  X(wl_compositor_interface)    \
  X(wl_subcompositor_interface) \
  X(wl_subsurface_interface)    \
  X(wl_surface_interface)       \
  X(wl_region_interface)

#define wl_display_connect (*korvel_wl_display_connect)
#define wl_display_disconnect (*korvel_wl_display_disconnect)
#define wl_display_get_error (*korvel_wl_display_get_error)
#define wl_display_flush (*korvel_wl_display_flush)
#define wl_display_roundtrip (*korvel_wl_display_roundtrip)
#define wl_display_roundtrip_queue (*korvel_wl_display_roundtrip_queue)
#define wl_display_dispatch_queue_pending (*korvel_wl_display_dispatch_queue_pending)
#define wl_display_create_queue (*korvel_wl_display_create_queue)
#define wl_display_prepare_read_queue (*korvel_wl_display_prepare_read_queue)
#define wl_display_read_events (*korvel_wl_display_read_events)
#define wl_display_cancel_read (*korvel_wl_display_cancel_read)
#define wl_display_get_fd (*korvel_wl_display_get_fd)
#define wl_event_queue_destroy (*korvel_wl_event_queue_destroy)
#define wl_proxy_marshal_flags (*korvel_wl_proxy_marshal_flags)
#define wl_proxy_add_listener (*korvel_wl_proxy_add_listener)
#define wl_proxy_destroy (*korvel_wl_proxy_destroy)
#define wl_proxy_get_version (*korvel_wl_proxy_get_version)
#define wl_proxy_get_user_data (*korvel_wl_proxy_get_user_data)
#define wl_proxy_set_user_data (*korvel_wl_proxy_set_user_data)
#define wl_proxy_set_queue (*korvel_wl_proxy_set_queue)
#define wl_proxy_create_wrapper (*korvel_wl_proxy_create_wrapper)
#define wl_proxy_wrapper_destroy (*korvel_wl_proxy_wrapper_destroy)
#define wl_registry_interface (*korvel_wl_registry_interface)
#define wl_shm_interface (*korvel_wl_shm_interface)
#define wl_shm_pool_interface (*korvel_wl_shm_pool_interface)
#define wl_buffer_interface (*korvel_wl_buffer_interface)
#define wl_compositor_interface (*korvel_wl_compositor_interface)
#define wl_subcompositor_interface (*korvel_wl_subcompositor_interface)
#define wl_subsurface_interface (*korvel_wl_subsurface_interface)
#define wl_surface_interface (*korvel_wl_surface_interface)
#define wl_region_interface (*korvel_wl_region_interface)

// With the names above the headers declare pointers, not functions and objects.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>
#pragma GCC diagnostic pop
