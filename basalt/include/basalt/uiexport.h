#pragma once

#include "basalt/export.h"

// The framework's widget library: dialogs, forms, widgets, style and services.
#if defined(BASALT_LIBRARY)
#define BASALT_EXPORT Q_DECL_EXPORT
#else
#define BASALT_EXPORT Q_DECL_IMPORT
#endif
