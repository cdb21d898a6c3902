#pragma once

#include "basalt/dataset.h"

#include <QString>

#include <memory>

namespace tavro {

// One [REPPARA] line of a report definition.
struct TReportParam {
    enum Kind : quint8 { Plain = 0, Text = 1, Date = 2, Time = 3 };

    QString Name;         // upper case, at most 10 characters
    QString Caption;      // at most 20 GBK bytes
    quint8 ParamType = Plain;
    QString Value;        // at most 50 characters; what the placeholders are bound to
    QString DefaultValue; // at most 50 characters, as written
};

// One record set line ([RECORDSETIN] or [RECORDSETOUT]).
struct TBaseQuery {
    QString Name; // upper case
    QString SQL;
    std::unique_ptr<tavro::DataSet> DataSet; // set while the record sets are open
};

// One [CELLDEFINE] line.
struct TCellDefine {
    QString Expression;
    QString Remark;
};

} // namespace tavro
