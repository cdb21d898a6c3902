#pragma once

#include <QVariant>

namespace tavro::office {

// How a cell takes a variant: the writers of both the editor and the streaming export agree on it.
enum class VariantKind { Empty, Bool, Number, Date, DateTime, Text };

inline VariantKind variantKind(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return VariantKind::Empty;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return VariantKind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return VariantKind::Number;
    case QMetaType::QDate:
        return VariantKind::Date;
    case QMetaType::QDateTime:
        return VariantKind::DateTime;
    default:
        return VariantKind::Text;
    }
}

} // namespace tavro::office
