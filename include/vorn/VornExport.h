#pragma once

/// Marks what libvorn.so exports; everything else is hidden.
#define VORN_EXPORT __attribute__((visibility("default")))

/// Keeps a member of an exported class inside the library: the private steps of its operations,
/// which callers cannot reach and whose signatures name the library's own types.
#define VORN_HIDDEN __attribute__((visibility("hidden")))
