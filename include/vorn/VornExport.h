#pragma once

/// Marks what libvorn.so exports; everything else is hidden.
#define VORN_EXPORT __attribute__((visibility("default")))
