#pragma once

#include <QtGlobal>

// The framework's core library: data, text and settings, no widgets.
#if defined(BASALT_CORE_LIBRARY)
#define BASALT_CORE_EXPORT Q_DECL_EXPORT
#else
#define BASALT_CORE_EXPORT Q_DECL_IMPORT
#endif
